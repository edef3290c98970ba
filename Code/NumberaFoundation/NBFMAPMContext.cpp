/*
 * Holds the scratch state for arbitrary-precision arithmetic: a context's four registers and an
 * accumulator's two values are made with m_apm_init and freed in the destructors, each batch
 * inside one m_apm_enter/m_apm_leave pair. The accumulator's current and spare point at its two
 * owned values and trade places after every operation, so each result lands in the value that was
 * scratch and a chain of operations allocates nothing. The shared constants stay null until
 * NBFMAPMExtensionsInit makes them.
 */
#include "NBFMAPMContext.h"

#include <utility>

NBFMAPMContextRef NBFMAPMContextCreate(uint16_t significantDigits) {
    auto* context = new NBFMAPMContext();
    context->significantDigits = significantDigits;
    m_apm_enter();
    for (M_APM& reg : context->registers) reg = m_apm_init();
    m_apm_leave();
    return context;
}

NBFMAPMContext::~NBFMAPMContext() {
    m_apm_enter();
    for (M_APM reg : registers) m_apm_free(reg);
    m_apm_leave();
}

NBFMAPMContextRef NBFMAPMContextRetain(NBFMAPMContextRef context) { return NBF::retain(context); }

void NBFMAPMContextRelease(NBFMAPMContextRef context) { NBF::release(context); }

uint16_t NBFMAPMContextGetSignificantDigits(NBFMAPMContextRef context) {
    return context ? context->significantDigits : 0;
}

struct NBFMAPMAccumulator : NBF::Object<NBFMAPMAccumulator> {
    ~NBFMAPMAccumulator() override {
        m_apm_enter();
        // Only a and b are freed, never current or spare: those two only alias a and b.
        m_apm_free(a);
        m_apm_free(b);
        m_apm_leave();
    }
    int32_t significantDigits = 0;
    M_APM a = nullptr;
    M_APM b = nullptr;
    M_APM current = nullptr;
    M_APM spare = nullptr;
};

NBFMAPMAccumulatorRef NBFMAPMAccumulatorCreate(int32_t significantDigits) {
    auto* accumulator = new NBFMAPMAccumulator();
    accumulator->significantDigits = significantDigits;
    m_apm_enter();
    accumulator->a = m_apm_init();
    accumulator->b = m_apm_init();
    m_apm_leave();
    // current starts on a and spare on b; every swap keeps them naming one each, so freeing a and
    // b in the destructor covers both.
    accumulator->current = accumulator->a;
    accumulator->spare = accumulator->b;
    return accumulator;
}

NBFMAPMAccumulatorRef NBFMAPMAccumulatorRetain(NBFMAPMAccumulatorRef accumulator) {
    return NBF::retain(accumulator);
}

void NBFMAPMAccumulatorRelease(NBFMAPMAccumulatorRef accumulator) { NBF::release(accumulator); }

int32_t NBFMAPMAccumulatorGetSignificantDigits(NBFMAPMAccumulatorRef accumulator) {
    return accumulator ? accumulator->significantDigits : 0;
}

void NBFMAPMAccumulatorInitialize(NBFMAPMAccumulatorRef accumulator, M_APM x) {
    if (accumulator && x) m_apm_copy_mt(accumulator->current, x);
}

void NBFMAPMAccumulatorMultiplyBy(NBFMAPMAccumulatorRef accumulator, M_APM x) {
    if (!accumulator || !x) return;
    // The product goes into spare, and the swap makes it current; the old current becomes the next
    // operation's scratch. Example: current 6 and x 2 give spare 12, then the swap makes 12 the
    // result.
    m_apm_multiply_mt(accumulator->spare, accumulator->current, x);
    std::swap(accumulator->current, accumulator->spare);
}

void NBFMAPMAccumulatorDivideBy(NBFMAPMAccumulatorRef accumulator, M_APM x) {
    if (!accumulator || !x) return;
    // The quotient is rounded to the accumulator's digit count, unlike the product, which is
    // exact.
    m_apm_divide_mt(accumulator->spare, accumulator->significantDigits, accumulator->current, x);
    std::swap(accumulator->current, accumulator->spare);
}

void NBFMAPMAccumulatorReciprocal(NBFMAPMAccumulatorRef accumulator) {
    if (!accumulator) return;
    m_apm_reciprocal_mt(accumulator->spare, accumulator->significantDigits, accumulator->current);
    std::swap(accumulator->current, accumulator->spare);
}

M_APM NBFMAPMAccumulatorGetResult(NBFMAPMAccumulatorRef accumulator) {
    return accumulator ? accumulator->current : nullptr;
}

M_APM NBF_MAPM_0_5 = nullptr;
M_APM NBF_MAPM_0_01 = nullptr;
M_APM NBF_MAPM_180 = nullptr;
M_APM NBF_MAPM_100 = nullptr;

void NBFMAPMExtensionsInit() {
    m_apm_enter();
    auto make = [](M_APM& constant, const char* text) {
        // A constant already made is kept, so a second call neither leaks nor replaces a value
        // others may already hold.
        if (constant) return;
        constant = m_apm_init();
        m_apm_set_string(constant, text);
    };
    make(NBF_MAPM_0_5, "0.5");
    make(NBF_MAPM_0_01, "0.01");
    make(NBF_MAPM_180, "180");
    make(NBF_MAPM_100, "100");
    m_apm_leave();
}
