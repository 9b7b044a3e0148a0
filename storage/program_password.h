#pragma once
#include <string>

// The start-up password, kept in the header of the accounts file; empty = none.
// Without an accounts file there is no password and none can be set.
class TProgramPassword {
public:
    TProgramPassword();

    std::string Get() const;
    // False when there is no accounts file to hold the password.
    bool Set(const std::string& password) const;

private:
    std::string AccountsFileName;
};
