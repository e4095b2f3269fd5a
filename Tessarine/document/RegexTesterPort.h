#pragma once

// The regular-expression tester window as the document reaches it: it starts a new search
// whenever the source view gets a new text.

class IRegexTester {
public:
    virtual ~IRegexTester() = default;
    virtual void Reset() = 0;
};
