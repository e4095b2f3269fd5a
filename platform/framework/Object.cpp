/*
 * Defines the root record, whose null base ends IsDerivedFrom's walk, and an empty Serialize.
 */
#include "Object.h"

const CRuntimeClass CObject::classCObject{"CObject", static_cast<int>(sizeof(CObject)), CRuntimeClass::kNoSchema, nullptr,
                                          nullptr};

void CObject::Serialize(CArchive&) {}
