#pragma once

// A scan-parameter record with every member set to a value other than its default, and
// the XML record that is its exact counterpart, for copy and conversion tests.

#include "StartupParms.h"
#include "StartupParameters.h"

namespace startparms_test {

// Every member of the engine's record differs from its default and from its neighbours;
// switches hold 0 or 1.
void FillEveryField(CStartupParms& parms);

// The paired members hold what the conversion of FillEveryField's record gives; the
// members without a counterpart hold values of their own, none a default.
void FillEveryField(TStartupParameters& parameters);

// One expectation per member, named, so a failure says which member differs.
void ExpectSameParms(const CStartupParms& expected, const CStartupParms& actual);

}  // namespace startparms_test
