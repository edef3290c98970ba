/*
 * Checks that NCTokenRecords gives back every field of each appended NCExpressionToken unchanged
 * and in order. It runs 200 seeded trials of up to 39 tokens each. Ranges, kinds and reference
 * numbers mix small values, boundary values and arbitrary 64-bit values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "NCTokenRecords.h"

namespace {

// One token's fields as written, kept to compare with what the records give back.
struct Fields {
    NSRange low, range, high;
    NCExpressionTokenType type;
    NCExpressionTokenSubType subType;
    NCLineReferenceType referenceType;
    int64_t referenceNumber;
};

// Each record gives back the fields it was made of, whatever their size and sign: small
// places, the largest ranges, negative kinds and reference numbers of either sign.
TEST(TokenRecords, GiveBackEveryFieldOfEveryTokenInOrder) {
    // A fixed seed makes every run draw the same values.
    std::mt19937_64 random(1214);
    // Values on each side of 2^7 and 2^14, plus the 32-bit, signed 64-bit and unsigned 64-bit
    // maxima.
    const uint64_t edges[] = {0, 1, 127, 128, 16383, 16384, UINT32_MAX, INT64_MAX, UINT64_MAX};
    auto unsignedValue = [&]() -> uint64_t {
        switch (random() % 3) {
            case 0:
                return random() % 200;
            case 1:
                return edges[random() % std::size(edges)];
            default:
                return random();
        }
    };
    // The cast wraps large unsigned draws to negatives, so UINT64_MAX becomes -1.
    auto signedValue = [&]() { return static_cast<int64_t>(unsignedValue()); };
    auto rangeValue = [&]() { return NSRange{unsignedValue(), unsignedValue()}; };
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<Fields> written;
        NCTokenRecords records;
        // 0 to 39 tokens, so some trials check empty records.
        for (int i = static_cast<int>(random() % 40); i > 0; --i) {
            const Fields fields{rangeValue(),
                                rangeValue(),
                                rangeValue(),
                                static_cast<NCExpressionTokenType>(signedValue()),
                                static_cast<NCExpressionTokenSubType>(signedValue()),
                                static_cast<NCLineReferenceType>(signedValue()),
                                signedValue()};
            written.push_back(fields);
            records.append(NCExpressionToken(fields.low, fields.range, fields.high, fields.type,
                                             fields.subType, fields.referenceType,
                                             fields.referenceNumber));
        }
        // Reading comes after shrink, so the fields must survive it.
        records.shrink();
        EXPECT_EQ(records.empty(), written.empty());
        size_t read = 0;
        records.forEach({}, [&](const NCExpressionToken& token) {
            // A failing assertion here leaves only the lambda, so the count check after forEach
            // catches too many or too few tokens.
            ASSERT_LT(read, written.size());
            const Fields& fields = written[read++];
            // The token number in the trace counts from 1.
            SCOPED_TRACE(::testing::Message() << "trial " << trial << ", token " << read);
            EXPECT_EQ(token.lowLevelRange(), fields.low);
            EXPECT_EQ(token.range(), fields.range);
            EXPECT_EQ(token.highLevelRange(), fields.high);
            EXPECT_EQ(token.type(), fields.type);
            EXPECT_EQ(token.subType(), fields.subType);
            EXPECT_EQ(token.lineReferenceType(), fields.referenceType);
            EXPECT_EQ(token.lineReferenceNumber(), fields.referenceNumber);
        });
        EXPECT_EQ(read, written.size());
    }
}

}  // namespace
