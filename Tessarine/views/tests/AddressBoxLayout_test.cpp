// The Browser View's address box: after the fifth button, to the bar's end, at least four
// button widths wide.

#include "AddressBoxLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressBoxLayout, ReachesTheBarsEndButNeverNarrowerThanFourButtons)
{
    const struct {
        int fifthRight, buttonWidth, barWidth;
        int left, right;
    } rows[] = {
        {120, 24, 600, 132, 600},  // a wide bar: to its end
        {120, 24, 228, 132, 228},  // exactly four buttons left
        {120, 24, 227, 132, 228},  // one pixel short: four buttons, past the end
        {120, 24, 100, 132, 228},  // a bar narrower than the buttons
        {125, 25, 300, 137, 300},  // an odd width: half rounds down
        {125, 25, 150, 137, 233},
    };
    for (const auto& row : rows) {
        const AddressBoxSpan span = PlaceAddressBox(row.fifthRight, row.buttonWidth, row.barWidth);
        EXPECT_EQ(span.left, row.left) << row.barWidth;
        EXPECT_EQ(span.right, row.right) << row.barWidth;
    }
}

}  // namespace
