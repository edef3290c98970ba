// Transcendental functions against reference digits, their exact cases, domain errors and
// extreme magnitudes.
//
// Reference digits were computed once with MPFR at 4000 bits from the exact decimal arguments
// and rounded to the number of digits shown; pi, e, sqrt(2), ln 2 and ln 10 agree with the
// published expansions.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "mapm_test_support.h"

namespace {

using UnaryFn = void (*)(M_APM, int, M_APM);

// One reference case for a function called as fn(result, places, argument). The expected text has
// the form Dec::sci prints: a mantissa, 'E' and a signed exponent. The precision comes from that
// text, not from a separate field.
struct UnaryRow {
    const char* name;
    UnaryFn fn;
    const char* argument;
    const char* expected;  // correctly rounded; its length gives the places
};

// Counts the characters between the point and the 'E', which gives the places the row is checked
// at. For "2.5E+0" the point is at 1 and the E at 3, so 3 - 1 - 1 gives 1 place. Text without a
// point gives 0.
int places_of(const std::string& expected) {
    const size_t e = expected.find('E');
    const size_t point = expected.find('.');
    return point == std::string::npos ? 0 : int(e - point - 1);
}

// Each function is asked for exactly as many places as its reference shows, so the printed result
// must match character for character, including the final rounded digit.
TEST(MapmFunctions, MatchReferenceDigits) {
    const UnaryRow rows[] = {
        {"exp", m_apm_exp, "1",
         "2.718281828459045235360287471352662497757247093699959574966968E+0"},
        {"sqrt", m_apm_sqrt, "2",
         "1.414213562373095048801688724209698078569671875376948073176680E+0"},
        {"log", m_apm_log, "2",
         "6.931471805599453094172321214581765680755001343602552541206800E-1"},
        {"log", m_apm_log, "10",
         "2.302585092994045684017991454684364207601101488628772976033328E+0"},
        {"sin", m_apm_sin, "1",
         "8.414709848078965066525023216302989996225630607983710656727517E-1"},
        {"cos", m_apm_cos, "1",
         "5.403023058681397174009366074429766037323104206179222276700973E-1"},
        {"tan", m_apm_tan, "1",
         "1.557407724654902230506974807458360173087250772381520038383947E+0"},
        {"arctan", m_apm_arctan, "1",
         "7.853981633974483096156608458198757210492923498437764552437361E-1"},
        {"sinh", m_apm_sinh, "1",
         "1.175201193643801456882381850595600815155717981334095870229565E+0"},
        {"cosh", m_apm_cosh, "1",
         "1.543080634815243778477905620757061682601529112365863704737402E+0"},
        {"tanh", m_apm_tanh, "1",
         "7.615941559557648881194582826047935904127685972579365515968105E-1"},
        {"arcsinh", m_apm_arcsinh, "1",
         "8.813735870195430252326093249797923090281603282616354107532956E-1"},
        {"arcsin", m_apm_arcsin, "0.5",
         "5.235987755982988730771072305465838140328615665625176368291574E-1"},
        {"arccos", m_apm_arccos, "0.5",
         "1.047197551196597746154214461093167628065723133125035273658315E+0"},
        {"arctanh", m_apm_arctanh, "0.5",
         "5.493061443340548456976226184612628523237452789113747258673472E-1"},
        {"arccosh", m_apm_arccosh, "2",
         "1.316957896924816708625046347307968444026981971467516479768472E+0"},
        {"log10", m_apm_log10, "2",
         "3.010299956639811952137388947244930267681898814621085413104275E-1"},
        {"cbrt", m_apm_cbrt, "2",
         "1.259921049894873164767210607278228350570251464701507980081975E+0"},
        // Arguments near a zero or a singular point of the function.
        {"sin", m_apm_sin, "1e30", "-9.011690191213805803038642895299E-2"},
        {"sin", m_apm_sin, "3.1415926535", "8.9793238462643383279382219659103881259907E-11"},
        {"sin", m_apm_sin, "-123.456", "8.0393736857282209213294879459684152827413E-1"},
        {"arccosh", m_apm_arccosh, "1.0000000001", "1.4142135623613099357821780971792877360395E-5"},
        {"log", m_apm_log, "1.0000000001", "9.9999999995000000000333333333308333333335E-11"},
        {"arctanh", m_apm_arctanh, "0.9999999999", "1.1859499055225201074797948334150888488710E+1"},
        {"cos", m_apm_cos, "1e-30",
         "9.999999999999999999999999999999999999999999999999999999999995000000000E-1"},
    };
    for (const UnaryRow& row : rows) {
        // Lengthening a reference string raises the precision checked for that row with no other
        // change.
        const int places = places_of(row.expected);
        Dec r;
        // The argument goes in as its exact decimal text, so no binary rounding enters before the
        // function runs.
        row.fn(r, places, Dec(row.argument));
        // The name and argument are streamed so that a failure points to its row among the rows
        // that share a function.
        EXPECT_EQ(r.sci(places), row.expected) << row.name << "(" << row.argument << ")";
    }
}

// Uses the same scheme as the unary rows, for x^y. The places come from the reference and both
// operands are exact decimals. The last row, 1.000001^1000000, sits just below e.
TEST(MapmFunctions, PowersMatchReferenceDigits) {
    struct Row {
        const char* x;
        const char* y;
        const char* expected;
    } rows[] = {
        {"2", "0.5", "1.414213562373095048801688724209698078569671875376948073176680E+0"},
        {"10", "-0.5", "3.162277660168379331998893544432718533719555139325216826857505E-1"},
        {"0.7", "2.5", "4.099634130016970185093042926347418698024795309563493779074839E-1"},
        {"2", "-1.5", "3.5355339059327376220042218105242451964242E-1"},
        {"1.000001", "1000000", "2.718280469319376883819799708454E+0"},
    };
    for (const auto& row : rows) {
        const int places = places_of(row.expected);
        Dec r;
        m_apm_pow(r, places, Dec(row.x), Dec(row.y));
        EXPECT_EQ(r.sci(places), row.expected) << row.x << "^" << row.y;
    }
}

// Each function is recomputed at every precision from 0 to 115 places and compared with its long
// reference rounded to the same places, so every rounding cutoff is crossed. For example, exp(1)
// at 1 place is 2.7 because the next digit is 1, while at 2 places 2.718 rounds up to 2.72.
TEST(MapmFunctions, EveryPrecisionRoundsCorrectly) {
    // Reference mantissas with more digits than the widest precision checked.
    struct Row {
        const char* name;
        std::function<void(M_APM, int)> compute;
        const char* reference;
    } rows[] = {
        {"sqrt(2)", [](M_APM r, int p) { m_apm_sqrt(r, p, Dec("2")); },
         "1.414213562373095048801688724209698078569671875376948073176679737990732478462107038850387"
         "534327641572735013846230912297024924836056E+0"},
        {"exp(1)", [](M_APM r, int p) { m_apm_exp(r, p, Dec("1")); },
         "2.718281828459045235360287471352662497757247093699959574966967627724076630353547594571382"
         "178525166427427466391932003059921817413597E+0"},
        {"log(10)", [](M_APM r, int p) { m_apm_log(r, p, Dec("10")); },
         "2.302585092994045684017991454684364207601101488628772976033327900967572609677352480235997"
         "205089598298341967784042286248633409525465E+0"},
    };
    for (const auto& row : rows) {
        // Recomputing at each precision, rather than rounding one wide result, checks that the
        // function itself rounds correctly at every precision.
        for (int places = 0; places <= 115; ++places) {
            Dec r;
            row.compute(r, places);
            EXPECT_EQ(r.sci(places), round_reference(row.reference, places))
                << row.name << " places " << places;
        }
    }
}

// The pi text has 1 + 139 digits, so sci() without places prints every stored digit, and that
// count agrees with m_apm_significant_digits.
TEST(MapmConstants, PiHas140CorrectDigits) {
    EXPECT_EQ(Dec::of(MM_PI).sci(),
              "3.14159265358979323846264338327950288419716939937510582097494459230781640628620899"
              "86280348253421170679821480865132823066470938446095505822317E+0");
    EXPECT_EQ(m_apm_significant_digits(MM_PI), 140);
    // With no places, sci() still shows one digit after the point, so the integers print as 0.0,
    // 1.0, 2.0 and 1.0E+1.
    EXPECT_EQ(Dec::of(MM_Zero).sci(), "0.0E+0");
    EXPECT_EQ(Dec::of(MM_One).sci(), "1.0E+0");
    EXPECT_EQ(Dec::of(MM_Two).sci(), "2.0E+0");
    EXPECT_EQ(Dec::of(MM_Ten).sci(), "1.0E+1");
}

// MM_PI differs from pi by less than a unit of its 140th digit, and sin of it is about that
// difference. So at 102 places the result is either zero or has an exponent below -102.
TEST(MapmFunctions, SineOfPiVanishesAt102Places) {
    Dec r;
    m_apm_sin(r, 102, MM_PI);
    EXPECT_TRUE(m_apm_sign(r) == 0 || m_apm_exponent(r) < -102) << r.sci();
    m_apm_cos(r, 102, MM_PI);
    // cos(pi) is -1, printed as a 1 followed by 102 zeros after the point.
    EXPECT_EQ(r.sci(102), "-1." + std::string(102, '0') + "E+0");
    // sin(pi / 6) = 1/2.
    Dec sixth;
    // The quotient is taken at 110 places so that its error lies far below the 30 places asked of
    // the sine.
    m_apm_divide(sixth, 110, MM_PI, Dec("6"));
    m_apm_sin(r, 30, sixth);
    EXPECT_EQ(r.sci(30), "5." + std::string(30, '0') + "E-1");
}

// sci() with no places prints every digit held, so a result such as 2.4999…9 where 2.5 is due
// would fail. The rows with few places check ties: 1.5625^1.5 is 1.953125, giving 1.95313 at 5
// places; 1.1025^1.5 is 1.157625, giving 1.15763; and 1.5^3 is 3.375, giving 3.38 at 2 places.
TEST(MapmFunctions, ExactCasesStayExact) {
    struct Row {
        const char* what;
        // Each row fixes its own places inside the lambda. For example, sqrt(6.25) at 0 places
        // rounds 2.5 up to 3, and 6.25^0.5 at 0 places must give the same 3.
        std::function<void(M_APM)> compute;
        const char* expected;  // every digit
    } rows[] = {
        {"exp(0)", [](M_APM r) { m_apm_exp(r, 30, Dec("0")); }, "1.0E+0"},
        {"log(1)", [](M_APM r) { m_apm_log(r, 30, Dec("1")); }, "0.0E+0"},
        {"log10(1000)", [](M_APM r) { m_apm_log10(r, 30, Dec("1000")); }, "3.0E+0"},
        {"log10(1e-100000)", [](M_APM r) { m_apm_log10(r, 30, Dec("1e-100000")); }, "-1.0E+5"},
        {"cbrt(-8)", [](M_APM r) { m_apm_cbrt(r, 30, Dec("-8")); }, "-2.0E+0"},
        {"sqrt(6.25)", [](M_APM r) { m_apm_sqrt(r, 30, Dec("6.25")); }, "2.5E+0"},
        {"sqrt(6.25), 0 places", [](M_APM r) { m_apm_sqrt(r, 0, Dec("6.25")); }, "3.0E+0"},
        {"6.25^0.5, 0 places", [](M_APM r) { m_apm_pow(r, 0, Dec("6.25"), Dec("0.5")); }, "3.0E+0"},
        {"4^1.5", [](M_APM r) { m_apm_pow(r, 30, Dec("4"), Dec("1.5")); }, "8.0E+0"},
        {"2^10", [](M_APM r) { m_apm_pow(r, 30, Dec("2"), Dec("10")); }, "1.024E+3"},
        {"-2^3", [](M_APM r) { m_apm_pow(r, 30, Dec("-2"), Dec("3")); }, "-8.0E+0"},
        {"0.01^1.5", [](M_APM r) { m_apm_pow(r, 30, Dec("0.01"), Dec("1.5")); }, "1.0E-3"},
        {"1.5625^1.5, 5 places", [](M_APM r) { m_apm_pow(r, 5, Dec("1.5625"), Dec("1.5")); },
         "1.95313E+0"},
        {"1.1025^1.5, 5 places", [](M_APM r) { m_apm_pow(r, 5, Dec("1.1025"), Dec("1.5")); },
         "1.15763E+0"},
        {"0^0", [](M_APM r) { m_apm_pow(r, 5, Dec("0"), Dec("0")); }, "1.0E+0"},
        {"0^2", [](M_APM r) { m_apm_pow(r, 5, Dec("0"), Dec("2")); }, "0.0E+0"},
        {"(-1)^(10^30+1)",
         [](M_APM r) { m_apm_pow(r, 5, Dec("-1"), Dec("1000000000000000000000000000001")); },
         "-1.0E+0"},
        {"arccos(1)", [](M_APM r) { m_apm_arccos(r, 30, Dec("1")); }, "0.0E+0"},
        {"arctan(0)", [](M_APM r) { m_apm_arctan(r, 30, Dec("0")); }, "0.0E+0"},
        {"sin(0)", [](M_APM r) { m_apm_sin(r, 30, Dec("0")); }, "0.0E+0"},
        {"cos(0)", [](M_APM r) { m_apm_cos(r, 30, Dec("0")); }, "1.0E+0"},
        {"arccosh(1)", [](M_APM r) { m_apm_arccosh(r, 30, Dec("1")); }, "0.0E+0"},
        {"1.5^3, 2 places", [](M_APM r) { m_apm_integer_pow(r, 2, Dec("1.5"), 3); }, "3.38E+0"},
    };
    for (const auto& row : rows) {
        // Starting at 42, a value no row expects, means a function that leaves its result
        // untouched fails instead of passing.
        Dec r("42");
        row.compute(r);
        EXPECT_EQ(r.sci(), row.expected) << row.what;
    }
}

// Each row lies outside the function's domain, divides by zero, or has a result with an exponent
// on the order of 10^18 or more. Examples of the last kind are exp(5e18), near 10^(2.17e18), and
// (1e-9000000000000000000)^2, at 10^(-1.8e19). sin(1e200000) is in the list as well. Every row
// must answer exactly zero.
TEST(MapmFunctions, DomainErrorsAndRefusalsAnswerZero) {
    struct Row {
        const char* what;
        std::function<void(M_APM)> compute;
    } rows[] = {
        {"sqrt(-1)", [](M_APM r) { m_apm_sqrt(r, 20, Dec("-1")); }},
        {"log(0)", [](M_APM r) { m_apm_log(r, 20, Dec("0")); }},
        {"log(-1)", [](M_APM r) { m_apm_log(r, 20, Dec("-1")); }},
        {"log10(0)", [](M_APM r) { m_apm_log10(r, 20, Dec("0")); }},
        {"log10(-5)", [](M_APM r) { m_apm_log10(r, 20, Dec("-5")); }},
        {"arcsin(2)", [](M_APM r) { m_apm_arcsin(r, 20, Dec("2")); }},
        {"arcsin(-1.0001)", [](M_APM r) { m_apm_arcsin(r, 20, Dec("-1.0001")); }},
        {"arccos(1.5)", [](M_APM r) { m_apm_arccos(r, 20, Dec("1.5")); }},
        {"arccosh(0.5)", [](M_APM r) { m_apm_arccosh(r, 20, Dec("0.5")); }},
        {"arctanh(1)", [](M_APM r) { m_apm_arctanh(r, 20, Dec("1")); }},
        {"arctanh(-1)", [](M_APM r) { m_apm_arctanh(r, 20, Dec("-1")); }},
        {"arctanh(2)", [](M_APM r) { m_apm_arctanh(r, 20, Dec("2")); }},
        {"1/0", [](M_APM r) { m_apm_divide(r, 20, Dec("1"), Dec("0")); }},
        {"reciprocal(0)", [](M_APM r) { m_apm_reciprocal(r, 20, Dec("0")); }},
        {"(-2)^0.5", [](M_APM r) { m_apm_pow(r, 20, Dec("-2"), Dec("0.5")); }},
        {"(-8)^0.333", [](M_APM r) { m_apm_pow(r, 20, Dec("-8"), Dec("0.333")); }},
        {"0^-1", [](M_APM r) { m_apm_pow(r, 20, Dec("0"), Dec("-1")); }},
        {"0^-2 integer", [](M_APM r) { m_apm_integer_pow(r, 20, Dec("0"), -2); }},
        {"exp(1e20)", [](M_APM r) { m_apm_exp(r, 20, Dec("1e20")); }},
        {"exp(5e18)", [](M_APM r) { m_apm_exp(r, 20, Dec("5e18")); }},
        {"cosh(-1e25)", [](M_APM r) { m_apm_cosh(r, 20, Dec("-1e25")); }},
        {"2^(1e30)", [](M_APM r) { m_apm_pow(r, 20, Dec("2"), Dec("1e30")); }},
        {"sin(1e200000)", [](M_APM r) { m_apm_sin(r, 20, Dec("1e200000")); }},
        {"exp(-1e19)", [](M_APM r) { m_apm_exp(r, 20, Dec("-1e19")); }},
        {"(1e-9000000000000000000)^2",
         [](M_APM r) { m_apm_integer_pow(r, 20, Dec("1e-9000000000000000000"), 2); }},
    };
    for (const auto& row : rows) {
        Dec r("42");
        row.compute(r);
        // A sign of 0 means the result is exactly zero; printing r shows what came back instead.
        EXPECT_EQ(m_apm_sign(r), 0) << row.what << " gave " << r.sci();
    }
}

// Arguments and results have exponents from tens of thousands up to 2e18. exp(100000) lands at
// 10^43429 because 100000 / ln 10 is about 43429.45. log(1e2000000000000000000) is 2e18 times ln
// 10, so its digits begin 4.60517.
TEST(MapmFunctions, HugeAndTinyMagnitudes) {
    struct Row {
        const char* what;
        std::function<void(M_APM, int)> compute;
        const char* expected;
    } rows[] = {
        {"exp(100000)", [](M_APM r, int p) { m_apm_exp(r, p, Dec("100000")); },
         "2.806663360426123179318385818572E+43429"},
        {"exp(-100000)", [](M_APM r, int p) { m_apm_exp(r, p, Dec("-100000")); },
         "3.562949565309373121071174418749E-43430"},
        {"log(1e-100000)", [](M_APM r, int p) { m_apm_log(r, p, Dec("1e-100000")); },
         "-2.302585092994045684017991454684E+5"},
        {"log(1e2000000000000000000)",
         [](M_APM r, int p) { m_apm_log(r, p, Dec("1e2000000000000000000")); },
         "4.605170185988091368035982909369E+18"},
        {"log10(1e2000000000000000000)",
         [](M_APM r, int p) { m_apm_log10(r, p, Dec("1e2000000000000000000")); },
         "2.000000000000000000000000000000E+18"},
        {"exp(1e-5000)", [](M_APM r, int p) { m_apm_exp(r, p, Dec("1e-5000")); },
         "1.000000000000000000000000000000E+0"},
        {"sin(1e-5000)", [](M_APM r, int p) { m_apm_sin(r, p, Dec("1e-5000")); },
         "1.000000000000000000000000000000E-5000"},
        {"tanh(1e20)", [](M_APM r, int p) { m_apm_tanh(r, p, Dec("1e20")); },
         "1.000000000000000000000000000000E+0"},
        {"sqrt(1e-100001)", [](M_APM r, int p) { m_apm_sqrt(r, p, Dec("1e-100001")); },
         "3.162277660168379331998893544433E-50001"},
    };
    for (const auto& row : rows) {
        Dec r;
        // Every expected text carries 30 places, so one precision serves all rows.
        row.compute(r, 30);
        EXPECT_EQ(r.sci(30), row.expected) << row.what;
    }
}

// An argument of tens of thousands of digits, 10^k + 1 or 1 + 10^-k, has the answer its
// leading digits give, the rest lying far below the last place: each function answers as it
// does for the short argument it stands next to, or as the series about 1 says.
TEST(MapmFunctions, ArgumentsWithLongSignificandsAnswerByTheirLeadingDigits) {
    // m_apm_add takes no places and keeps every digit, so the sums below keep their full length.
    const auto plus = [](const char* a, const char* b) {
        Dec sum;
        m_apm_add(sum, Dec(a), Dec(b));
        return sum;
    };
    // This is a 1, then 19999 zeros, then a 1. belowOne is a point followed by 20000 nines.
    const Dec large = plus("1e20000", "1");       // 20001 digits
    const Dec nearOne = plus("1", "1e-20000");    // 20001 digits
    const Dec belowOne = plus("1", "-1e-20000");  // 0.999…9
    // At 101 places, the trailing 1 of these arguments sits about 19900 places below the last
    // digit kept.
    const int places = 101;
    // Takes a std::function so that library functions and lambdas carrying extra operands fit the
    // same call.
    const auto at = [&](const std::function<void(M_APM, int, M_APM)>& f, const Dec& a) {
        Dec r;
        f(r, places, a);
        return r.sci(places);
    };
    // log10(1 + e) is e log10(e) while e's square lies below the last place: the same digits
    // for 10^-200 and 10^-20000.
    const Dec nearOneShort = plus("1", "1e-200");
    struct Row {
        const char* what;
        std::string answer;
        std::string expected;
    } rows[] = {
        {"log10(10^20000 + 1)", at(m_apm_log10, large), Dec("20000").sci(places)},
        {"log(10^20000 + 1)", at(m_apm_log, large),
         [&] {
             // ln(10^20000) is 20000 ln 10. ln 10 is taken at 111 places and multiplied exactly by
             // 20000, so the product carries 10 guard digits before it is rounded to 101.
             Dec ln10, product;
             m_apm_log(ln10, places + 10, Dec("10"));
             m_apm_multiply(product, ln10, Dec("20000"));
             Dec r;
             m_apm_round(r, places, product);
             return r.sci(places);
         }()},
        {"log(1 + 10^-20000)", at(m_apm_log, nearOne), Dec("1e-20000").sci(places)},
        {"log(1 - 10^-20000)", at(m_apm_log, belowOne), Dec("-1e-20000").sci(places)},
        {"log10(1 + 10^-20000)", at(m_apm_log10, nearOne),
         [&] {
             std::string text = at(m_apm_log10, nearOneShort);
             // This is the short case's mantissa with its exponent moved from -201 to -20001.
             return text.substr(0, text.find('E')) + "E-20001";
         }()},
        {"tanh(1 + 10^-20000)", at(m_apm_tanh, nearOne), at(m_apm_tanh, Dec("1"))},
        {"sinh(1 + 10^-20000)", at(m_apm_sinh, nearOne), at(m_apm_sinh, Dec("1"))},
        {"atan(10^20000 + 1)", at(m_apm_arctan, large), at(m_apm_arctan, Dec("1e20000"))},
        {"sqrt(10^20000 + 1)", at(m_apm_sqrt, large), Dec("1e10000").sci(places)},
        {"(1 + 10^-20000)^3",
         at([](M_APM r, int p, M_APM a) { m_apm_integer_pow(r, p, a, 3); }, nearOne),
         Dec("1").sci(places)},
        {"(10^20000 + 1)^0.5",
         at([](M_APM r, int p, M_APM a) { m_apm_pow(r, p, a, Dec("0.5")); }, large),
         Dec("1e10000").sci(places)},
        {"(10^20000 + 1)^1.5",
         at([](M_APM r, int p, M_APM a) { m_apm_pow(r, p, a, Dec("1.5")); }, large),
         Dec("1e30000").sci(places)},
    };
    // Every answer was worked out while the rows were built, so the loop only compares.
    for (const Row& row : rows) EXPECT_EQ(row.answer, row.expected) << row.what;
}

// The decimal logarithm agrees with the natural one divided by log 10 worked out with twenty
// more digits, for random arguments near 1, next to powers of ten and anywhere between, long
// and short: the two are reached by different roads.
TEST(MapmFunctions, DecimalLogarithmsAgreeWithNaturalOnes) {
    // A fixed seed makes all 300 trials reproducible, and a failure prints its argument and
    // places.
    std::mt19937 random(11);
    // Returns count random decimal digits; a count of zero gives an empty string.
    const auto digits = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += char('0' + random() % 10);
        return text;
    };
    for (int trial = 0; trial < 300; ++trial) {
        std::string argument;
        // A power of ten from -30 to 30, used only by the default case.
        const int exponent = int(random() % 61) - 30;
        switch (trial % 3) {
            case 0:  // 1 plus or minus a little
                // "1.0", then k zeros, "1" and a random tail gives 1 plus about 10^-(k+2); for
                // example, k = 3 yields 1.00001…. The other branch gives 0.9…, between 0.9 and 1.
                if (random() % 2)
                    argument =
                        "1.0" + std::string(random() % 40, '0') + "1" + digits(random() % 60);
                else
                    argument = "0." + std::string(1 + random() % 40, '9') + digits(random() % 60);
                break;
            case 1:  // a power of ten and a little more
                // m zeros come before the point and k zeros after it, so m = 2, k = 1 gives 100.01
                // plus a tail.
                argument = "1" + std::string(random() % 30, '0') + "." +
                           std::string(random() % 40, '0') + "1" + digits(random() % 30);
                break;
            default:
                // A mantissa starting with 1 and up to 79 more digits, then scaled by the
                // exponent; for example, "1234e-5" is 0.01234.
                argument = "1" + digits(random() % 80) + "e" + std::to_string(exponent);
                break;
        }
        // Places run from 10 to 109.
        const int places = 10 + int(random() % 100);
        Dec decimal, natural, ln10, quotient, rounded;
        m_apm_log10(decimal, places, Dec(argument.c_str()));
        // The natural logarithm, ln 10 and the quotient all carry 20 extra places. Rounding the
        // quotient to the places asked then gives the reference that log10 must match.
        m_apm_log(natural, places + 20, Dec(argument.c_str()));
        m_apm_log(ln10, places + 20, Dec("10"));
        m_apm_divide(quotient, places + 20, natural, ln10);
        m_apm_round(rounded, places, quotient);
        // Comparing printed text checks the last digit as well as the exponent.
        EXPECT_EQ(decimal.sci(places), rounded.sci(places)) << argument << " at " << places;
    }
}

}  // namespace
