#pragma once
#include <stdexcept>
#include <string>

namespace orv {

// VB's error numbers where one fits; our own above 1000.
namespace err {
constexpr long InvalidProcedureCall = 5;
constexpr long Overflow = 6;
constexpr long OutOfMemory = 7;
constexpr long SubscriptOutOfRange = 9;
constexpr long DivisionByZero = 11;
constexpr long TypeMismatch = 13;
constexpr long FileNotFound = 53;
constexpr long DeviceIOError = 57;
constexpr long FileAlreadyExists = 58;
constexpr long PermissionDenied = 70;
constexpr long PathFileAccessError = 75;
constexpr long PathNotFound = 76;
constexpr long ObjectVariableNotSet = 91;
constexpr long InvalidUseOfNull = 94;
constexpr long ObjectRequired = 424;
}  // namespace err

// A run-time error as VB's Err object carries it: a number and a description.
class RuntimeError : public std::runtime_error {
public:
    RuntimeError(long number, const std::string& description)
        : std::runtime_error(description), number_(number), description_(description) {}

    long Number() const noexcept { return number_; }
    const std::string& Description() const noexcept { return description_; }

private:
    long number_;
    std::string description_;
};

// The number and description an error handler reads from any failure: a RuntimeError's own,
// 7 for running out of memory, 5 with the exception's text otherwise.
struct ErrorInfo {
    long number;
    std::string description;
};
ErrorInfo DescribeError(const std::exception& e);

// The forms in which messages, answers and log lines show an error. Peers and readers of the
// run log take them as they are, so each is written here only.
std::string NumberDash(const ErrorInfo& e);         // "13-Type mismatch"
std::string NumberSpacedDash(const ErrorInfo& e);   // "13 - Type mismatch"
std::string ErrorNumberDash(const ErrorInfo& e);    // "Error 13-Type mismatch"
std::string ErrorNoDash(const ErrorInfo& e);        // "Error No.13-Type mismatch"
std::string ErrorNoSpacedDash(const ErrorInfo& e);  // "Error No.13 - Type mismatch"
std::string ErrNoSpacedDash(const ErrorInfo& e);    // "Err No.13 - Type mismatch"

}  // namespace orv
