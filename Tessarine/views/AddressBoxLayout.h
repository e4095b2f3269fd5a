#pragma once

// Where the Browser View's address box goes beside its tool bar: half a button width after
// the fifth button, up to the bar's right edge, but never narrower than four button widths
// (on a narrow bar it reaches past the bar's end). Positions are pixels from the bar's left.

struct AddressBoxSpan {
    int left = 0;
    int right = 0;
};

AddressBoxSpan PlaceAddressBox(int fifthButtonRight, int buttonWidth, int barWidth);
