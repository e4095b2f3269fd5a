#pragma once

// Base of the framework's exceptions. They are thrown by value and caught by reference;
// each carries a ready-made text for the user.

#include <exception>
#include <string>

class CException : public std::exception {
public:
    ~CException() override = default;

    // Copies the text for the user into message; false when there is none.
    virtual bool GetErrorMessage(std::string& message) const;

    const char* what() const noexcept override { return m_message.c_str(); }

protected:
    explicit CException(std::string message = {}) : m_message(std::move(message)) {}
    CException(const CException&) = default;
    CException& operator=(const CException&) = default;

    std::string m_message;
};
