/*
 * Pins down how FromChars reads decimal text, by its error code, the position where it stops and
 * the value it stores. CheckTable runs one table of inputs through both float and double, so the
 * two overloads have to accept and refuse the same text. The remaining tests cover what a table of
 * short numbers cannot: single rounding, very long input, the process locale and, where the
 * standard library offers it, agreement with std::from_chars.
 */
#include "engine/platform/Number.h"

#include <clocale>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace vorn {
namespace {

struct Case {
    const char* text;
    std::errc ec;
    // For text that is no number this is 0, so the returned pointer has to equal the start. An
    // out-of-range number is still read to its end: "1e999" gives 5.
    int consumed; ///< characters read; on success also past the number
    double value; ///< expected value on success (NaN: expect a NaN)
};

// Both float and double use these rows, so each input must have the same outcome in both types. A
// number such as 1e39, which overflows a float but not a double, needs a test of its own.
const Case kCases[] = {
    {"0", std::errc(), 1, 0.0},
    {"-0", std::errc(), 2, -0.0},
    {"1.25", std::errc(), 4, 1.25},
    {"-3.5e2", std::errc(), 6, -350.0},
    {".5", std::errc(), 2, 0.5},
    {"5.", std::errc(), 2, 5.0},
    {"1e", std::errc(), 1, 1.0}, // an incomplete exponent is not part of the number
    {"1e+", std::errc(), 1, 1.0},
    {"2E-3x", std::errc(), 4, 0.002},
    {"0x1p3", std::errc(), 1, 0.0}, // no hexadecimal in the general format
    {"1.5s", std::errc(), 3, 1.5},  // stops at the first character that is not part of it
    {"12 34", std::errc(), 2, 12.0},
    {"0.1", std::errc(), 3, 0.1},
    {"inf", std::errc(), 3, INFINITY},
    {"-Infinity", std::errc(), 9, -INFINITY},
    {"nan", std::errc(), 3, NAN},
    {"", std::errc::invalid_argument, 0, 0},
    {"-", std::errc::invalid_argument, 0, 0},
    {".", std::errc::invalid_argument, 0, 0},
    {"+1", std::errc::invalid_argument, 0, 0},
    {" 1", std::errc::invalid_argument, 0, 0},
    {"--1", std::errc::invalid_argument, 0, 0},
    {"e5", std::errc::invalid_argument, 0, 0},
    {"abc", std::errc::invalid_argument, 0, 0},
    {"1e999", std::errc::result_out_of_range, 5, 0},
    {"-1e999", std::errc::result_out_of_range, 6, 0},
};

template <class T> void CheckTable() {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const char* first = c.text;
        const char* last = c.text + std::strlen(c.text);
        // 42 is the result of no row, so a failed parse that still writes something, even 0, is
        // noticed.
        T value = T(42);
        const auto r = FromChars(first, last, value);
        EXPECT_EQ(r.ec, c.ec);
        EXPECT_EQ(r.ptr - first, c.consumed);
        if (c.ec != std::errc()) {
            EXPECT_EQ(value, T(42)) << "a failed parse leaves the value alone";
        } else if (std::isnan(c.value)) {
            // NaN compares unequal to itself, so it needs its own branch.
            EXPECT_TRUE(std::isnan(value));
        } else {
            EXPECT_EQ(value, static_cast<T>(c.value));
            // 0.0 and -0.0 compare equal, so without the sign check the "-0" row would pass even
            // if the minus were lost.
            EXPECT_EQ(std::signbit(value), std::signbit(c.value));
        }
    }
}

TEST(FromChars, TableOfNumbersAndMistakesForFloatAndDouble) {
    CheckTable<float>();
    CheckTable<double>();
}

TEST(FromChars, FloatIsRoundedOnceNotThroughDouble) {
    // Halfway between two floats in float precision but not in double: parsing as double first and
    // then narrowing would round twice and land on the wrong neighbour.
    const std::string text = "1.00000005960464477539062500000000001";
    // The text is 1 + 2^-24 and a tiny tail. A double cannot hold the tail, which leaves an exact
    // tie between 1 and the next float, and ties go to the even one, 1.0. Rounded once, the tail
    // still counts and the result is the next float up.
    float value = 0;
    ASSERT_EQ(FromChars(text.data(), text.data() + text.size(), value).ec, std::errc());
    EXPECT_EQ(value, std::nextafter(1.0f, 2.0f));
    float big = 0; // too large for a float, fine for a double
    const std::string_view huge = "1e39";
    EXPECT_EQ(FromChars(huge.data(), huge.data() + huge.size(), big).ec, std::errc::result_out_of_range);
    double wide = 0;
    EXPECT_EQ(FromChars(huge.data(), huge.data() + huge.size(), wide).ec, std::errc());
    EXPECT_EQ(wide, 1e39);
}

TEST(FromChars, LongInputsAndTheProcessLocaleDoNotMatter) {
    // Three hundred zeros put the 1 at the 301st decimal place, hence 1.5e-301. At 304 characters
    // the text would also overrun or be cut short by a small fixed buffer.
    const std::string longText = "0." + std::string(300, '0') + "15";
    double value = 0;
    const auto r = FromChars(longText.data(), longText.data() + longText.size(), value);
    EXPECT_EQ(r.ec, std::errc());
    EXPECT_EQ(r.ptr, longText.data() + longText.size());
    EXPECT_EQ(value, 1.5e-301);

    // A locale with a decimal comma, when the machine has one, must not change the result.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"}) {
        // setlocale returns null and changes nothing when the machine lacks the locale, so that
        // name is skipped.
        if (!std::setlocale(LC_NUMERIC, name)) continue;
        const std::string_view text = "2.75";
        float f = 0;
        // A parser that followed a comma locale would stop at the point, having read just "2", so
        // the end pointer is checked as well as the value.
        EXPECT_EQ(FromChars(text.data(), text.data() + text.size(), f).ptr, text.data() + text.size())
            << name;
        EXPECT_EQ(f, 2.75f) << name;
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // name was copied into a string because later setlocale calls may overwrite the buffer it came
    // from.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

#if defined(__cpp_lib_to_chars) || (defined(__GLIBCXX__) && __GNUC__ >= 11)
TEST(FromChars, AgreesWithTheStandardLibraryWhereItHasOne) {
    // These sit at the edges of both types. 3.4028235e38 still rounds to the largest float while
    // 3.4028236e38 overflows, 1e-40 is a subnormal float, and the last input is just over half the
    // smallest double, so it rounds up instead of to zero.
    const char* inputs[] = {"3.14159265358979323846",
                            "1e-40",
                            "1e-50",
                            "-2.5e-320",
                            "1e-400",
                            "7e38",
                            "3.4028235e38",
                            "3.4028236e38",
                            "123456789012345678901234567890",
                            "0.000001",
                            "1e308",
                            "2e308",
                            "4.9e-324",
                            "2.4703282292062328e-324"};
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        const char* last = input + std::strlen(input);
        // Both start from the same value, so the comparison also holds for a failed parse if
        // neither side writes.
        float ours = 1, theirs = 1;
        const auto a = FromChars(input, last, ours);
        const auto b = std::from_chars(input, last, theirs);
        EXPECT_EQ(a.ec, b.ec);
        EXPECT_EQ(a.ptr, b.ptr);
        EXPECT_EQ(ours, theirs);
        double oursD = 1, theirsD = 1;
        const auto c = FromChars(input, last, oursD);
        const auto d = std::from_chars(input, last, theirsD);
        EXPECT_EQ(c.ec, d.ec);
        EXPECT_EQ(c.ptr, d.ptr);
        EXPECT_EQ(oursD, theirsD);
    }
}
#endif

} // namespace
} // namespace vorn
