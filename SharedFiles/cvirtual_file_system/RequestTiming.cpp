/*
 * Reduces a request's error record to the outcome code stored beside its times.
 */
#include "RequestTiming.h"

#include "Error.h"

// Leaves the HTTP status untouched; CVFile::failInternetLoad zeroes it separately.
void RequestTiming::SetOutcomeFromError(const CError& error)
{
    if (error.is_ok())
        m_nOutcome = kNoError;
    else if (error.code_of() == CError::REQUEST_TIMED_OUT)
        m_nOutcome = kRequestTimedOut;
    else if (error.code_of() == CError::READ_TIMED_OUT)
        m_nOutcome = kReadTimedOut;
    else
        m_nOutcome = kOtherError;
}
