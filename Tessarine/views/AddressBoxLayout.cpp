/*
 * Computes the address box's span from integer halves: a 23-pixel button gives half 11, minimum
 * 88.
 */
#include "AddressBoxLayout.h"

AddressBoxSpan PlaceAddressBox(int fifthButtonRight, int buttonWidth, int barWidth)
{
    const int half = buttonWidth / 2;
    AddressBoxSpan span{fifthButtonRight + half, barWidth};
    if (span.right - span.left < 8 * half)
        span.right = span.left + 8 * half;
    return span;
}
