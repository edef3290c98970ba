// Values made, freed and made again in random order, as an evaluation does: every answer is
// checked against exact rational arithmetic in GMP, whatever value it was written into (a new
// one, one given back and taken again, one of its own operands), and across threads.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TestRandom.h"
#include "mapm_test_support.h"

namespace {

// An exact rational, released with its owner.
struct Q {
    Q() { mpq_init(q); }
    Q(const Q& other) : Q() { mpq_set(q, other.q); }
    Q& operator=(const Q& other) {
        mpq_set(q, other.q);
        return *this;
    }
    ~Q() { mpq_clear(q); }
    mpq_t q;
};

// 10^k as a rational, k of either sign.
void power_of_ten(mpq_t out, long k) {
    mpz_t p;
    mpz_init(p);
    mpz_ui_pow_ui(p, 10, static_cast<unsigned long>(k < 0 ? -k : k));
    mpq_set_z(out, p);
    if (k < 0) mpq_inv(out, out);
    mpz_clear(p);
}

// digits * 10^exponent, digits an integer's text.
Q rational(const std::string& digits, long exponent) {
    Q r, scale;
    mpz_t m;
    mpz_init_set_str(m, digits.c_str(), 10);
    mpq_set_z(r.q, m);
    mpz_clear(m);
    power_of_ten(scale.q, exponent);
    mpq_mul(r.q, r.q, scale.q);
    return r;
}

// The value of a decimal, read from its exponent form with every digit ("-d.ddd...E+N").
Q value_of(M_APM a) {
    std::vector<char> text(size_t(m_apm_significant_digits(a)) + 64);
    m_apm_to_string(text.data(), -1, a);
    const std::string s = text.data();
    const size_t e = s.find('E');
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.') digits += s[i];
    const size_t significant = digits.size() - (digits[0] == '-' ? 1 : 0);
    return rational(digits, std::stol(s.substr(e + 1)) - long(significant) + 1);
}

// The value of a decimal, read from its fixed-point form with every digit ("-ddd.ddd").
Q fixed_value_of(M_APM a) {
    char* text = m_apm_to_fixpt_stringexp(-1, a, '.', '\0', 0);
    std::string digits;
    long decimals = 0;
    bool point = false;
    for (const char* c = text; *c; ++c) {
        if (*c == '.') {
            point = true;
            continue;
        }
        digits += *c;
        if (point) ++decimals;
    }
    std::free(text);
    return rational(digits, -decimals);
}

// q rounded to `keep` significant digits, halves away from zero.
Q rounded(const Q& q, long keep) {
    if (mpq_sgn(q.q) == 0) return q;
    Q a;
    mpq_abs(a.q, q.q);
    // The scientific exponent: 10^x <= a < 10^(x+1).
    long x = long(mpz_sizeinbase(mpq_numref(a.q), 10)) - long(mpz_sizeinbase(mpq_denref(a.q), 10));
    Q p;
    for (;;) {
        power_of_ten(p.q, x);
        if (mpq_cmp(a.q, p.q) < 0) {
            --x;
            continue;
        }
        power_of_ten(p.q, x + 1);
        if (mpq_cmp(a.q, p.q) >= 0) {
            ++x;
            continue;
        }
        break;
    }
    // a * 10^(keep - 1 - x) + 1/2, truncated.
    power_of_ten(p.q, keep - 1 - x);
    mpq_mul(a.q, a.q, p.q);
    Q half;
    mpq_set_ui(half.q, 1, 2);
    mpq_add(a.q, a.q, half.q);
    mpz_t n;
    mpz_init(n);
    mpz_tdiv_q(n, mpq_numref(a.q), mpq_denref(a.q));
    if (mpq_sgn(q.q) < 0) mpz_neg(n, n);
    Q r;
    mpq_set_z(r.q, n);
    mpz_clear(n);
    mpq_div(r.q, r.q, p.q);
    return r;
}

std::string text_of(const Q& q) {
    char* s = mpq_get_str(nullptr, 10, q.q);
    std::string out = s;
    void (*release)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &release);
    release(s, out.size() + 1);
    return out;
}

// Live values beside their exact rationals; operations pick operands and a destination at
// random and every result is checked. Freed values feed the cache that m_apm_init takes from.
class Workload {
  public:
    explicit Workload(unsigned seed) : m_random(seed) {}
    ~Workload() {
        for (M_APM v : m_values) m_apm_free(v);
    }

    // Runs `steps` operations; answers the number of wrong results (each also reported).
    int run(int steps) {
        int wrong = 0;
        for (int step = 0; step < steps; ++step) wrong += this->step(step);
        return wrong;
    }

    // Gives every value back (to this thread's cache, or the heap).
    std::vector<M_APM> takeValues() { return std::exchange(m_values, {}); }

  private:
    long pick(long low, long high) {
        return std::uniform_int_distribution<long>(low, high)(m_random);
    }

    // A new operand: up to 200 digits (longer than the cache keeps), exponents of either sign.
    void addOperand() {
        const long length = pick(0, 3) == 0 ? pick(20, 200) : pick(1, 18);
        std::string digits = pick(0, 1) ? "-" : "";
        for (long i = 0; i < length; ++i) digits += char('0' + pick(i == 0 ? 1 : 0, 9));
        if (pick(0, 9) == 0) digits = "0";
        const long exponent = pick(-40, 40);
        const std::string text = digits + "e" + std::to_string(exponent);
        M_APM v = m_apm_init();
        m_apm_set_string(v, text.c_str());
        m_values.push_back(v);
        m_exact.push_back(rational(digits, exponent));
    }

    // The value (in exponent form and in fixed point), its sign and whether it is an integer,
    // against the exact rational.
    int check(size_t at, const Q& expected, const char* what) {
        M_APM v = m_values[at];
        const Q got = value_of(v);
        const Q fixed = fixed_value_of(v);
        if (!mpq_equal(fixed.q, got.q)) {
            ADD_FAILURE() << what << ": fixed point " << text_of(fixed) << ", exponent form "
                          << text_of(got);
            return 1;
        }
        const bool integer = mpz_cmp_ui(mpq_denref(expected.q), 1) == 0;
        if (mpq_equal(got.q, expected.q) && m_apm_sign(v) == mpq_sgn(expected.q) &&
            (m_apm_is_integer(v) != 0) == integer)
            return 0;
        ADD_FAILURE() << what << ": got " << text_of(got) << " (sign " << m_apm_sign(v)
                      << ", integer " << m_apm_is_integer(v) << "), expected " << text_of(expected);
        return 1;
    }

    int step(int step) {
        while (m_values.size() < 4) addOperand();
        // A new value must be zero, whatever the value it was made from held.
        if (pick(0, 7) == 0) {
            M_APM fresh = m_apm_init();
            m_values.push_back(fresh);
            m_exact.emplace_back();
            if (check(m_values.size() - 1, Q(), "a new value") != 0) return 1;
        }
        if (pick(0, 4) == 0 || m_values.size() < 40) addOperand();
        // Values given back at random, so that the cache fills and empties.
        while (m_values.size() > 60 || (m_values.size() > 8 && pick(0, 2) == 0)) {
            const size_t at = size_t(pick(0, long(m_values.size()) - 1));
            m_apm_free(m_values[at]);
            m_values.erase(m_values.begin() + long(at));
            m_exact.erase(m_exact.begin() + long(at));
        }
        const size_t a = size_t(pick(0, long(m_values.size()) - 1));
        const size_t b = size_t(pick(0, long(m_values.size()) - 1));
        // The destination: a new value, or any live one, the operands included.
        size_t r;
        if (pick(0, 1) == 0) {
            m_values.push_back(m_apm_init());
            m_exact.emplace_back();
            r = m_values.size() - 1;
        } else {
            r = size_t(pick(0, long(m_values.size()) - 1));
        }
        M_APM va = m_values[a], vb = m_values[b], vr = m_values[r];
        const Q qa = m_exact[a], qb = m_exact[b];
        Q expected;
        const int places = int(pick(0, 40));
        const char* what = "";
        switch (step % 7) {
            case 0:
                m_apm_add(vr, va, vb);
                mpq_add(expected.q, qa.q, qb.q);
                what = "add";
                break;
            case 1:
                m_apm_subtract(vr, va, vb);
                mpq_sub(expected.q, qa.q, qb.q);
                what = "subtract";
                break;
            case 2:
                m_apm_multiply(vr, va, vb);
                mpq_mul(expected.q, qa.q, qb.q);
                what = "multiply";
                break;
            case 3:
                if (mpq_sgn(qb.q) == 0) return 0;
                m_apm_divide(vr, places, va, vb);
                mpq_div(expected.q, qa.q, qb.q);
                expected = rounded(expected, places + 1);
                what = "divide";
                break;
            case 4:
                m_apm_round(vr, places, va);
                expected = rounded(qa, places + 1);
                what = "round";
                break;
            case 5:
                m_apm_negate(vr, va);
                mpq_neg(expected.q, qa.q);
                what = "negate";
                break;
            default: {
                const int order = m_apm_compare(va, vb);
                const int want = mpq_cmp(qa.q, qb.q);
                if (order != (want > 0) - (want < 0)) {
                    ADD_FAILURE() << "compare " << text_of(qa) << " with " << text_of(qb);
                    return 1;
                }
                m_apm_copy(vr, va);
                expected = qa;
                what = "copy";
                break;
            }
        }
        m_exact[r] = expected;
        return check(r, expected, what);
    }

    std::mt19937 m_random;
    std::vector<M_APM> m_values;
    std::vector<Q> m_exact;
};

TEST(MapmReuse, ValuesMadeFreedAndMadeAgainAnswerAsExactArithmetic) {
    const uint32_t seed = test_random::seed(20261214);
    Workload workload(seed);
    EXPECT_EQ(workload.run(test_random::rounds(20000)), 0) << test_random::reproduction(seed);
}

// Values made on one thread and given back on another join that thread's cache; the values
// that thread makes next start at zero and answer exactly, and its cache goes when it ends.
TEST(MapmReuse, ValuesGivenBackOnAnotherThreadServeItExactly) {
    std::vector<M_APM> made;
    std::thread maker([&] {
        Workload workload(7);
        EXPECT_EQ(workload.run(2000), 0);
        made = workload.takeValues();
    });
    maker.join();
    ASSERT_FALSE(made.empty());
    int wrong = -1;
    std::thread user([&] {
        for (M_APM v : made) m_apm_free(v);
        Workload workload(11);
        wrong = workload.run(4000);
    });
    user.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
