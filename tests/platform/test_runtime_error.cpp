#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "platform/RuntimeError.h"

using namespace orv;

// What an error handler reads from any failure.
TEST(RuntimeError, DescribeError) {
    const ErrorInfo runtime = DescribeError(RuntimeError(err::TypeMismatch, "Type mismatch"));
    EXPECT_EQ(runtime.number, 13);
    EXPECT_EQ(runtime.description, "Type mismatch");
    const ErrorInfo memory = DescribeError(std::bad_alloc());
    EXPECT_EQ(memory.number, 7);
    EXPECT_EQ(memory.description, "Out of memory");
    const ErrorInfo other = DescribeError(std::length_error("too long"));
    EXPECT_EQ(other.number, 5);
    EXPECT_EQ(other.description, "too long");
}

// The error forms, byte for byte: peers and readers of the run log take them as they are.
TEST(RuntimeError, Forms) {
    const ErrorInfo e{53, "File not found"};
    struct Case {
        std::string (*form)(const ErrorInfo&);
        const char* text;
    } cases[] = {
        {NumberDash, "53-File not found"},
        {NumberSpacedDash, "53 - File not found"},
        {ErrorNumberDash, "Error 53-File not found"},
        {ErrorNoDash, "Error No.53-File not found"},
        {ErrorNoSpacedDash, "Error No.53 - File not found"},
        {ErrNoSpacedDash, "Err No.53 - File not found"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.form(e), c.text);
    EXPECT_EQ(NumberDash({-2147467259, ""}), "-2147467259-");
}
