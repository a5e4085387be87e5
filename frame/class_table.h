// The fixed table of the module's classes and their interfaces, and the one walk
// over it that the class queries of the exports are built on.
#pragma once

#include <cstdint>

#include "host/module.h"

// A non-zero return from a visitor ends the walk with that value.
using ClassVisitor = int32_t (*)(const ClassId& classId, uint32_t classVersion, int32_t instanceSize,
                                 InstanceCreateHook createHook, InstanceDestroyHook destroyHook, void* context);
using InterfaceVisitor = int32_t (*)(const ClassId& classId, uint32_t classVersion, const InterfaceId& interfaceId,
                                     uint32_t interfaceVersion, InterfaceConstructHook constructHook, void* context);

// Visits, in table order, each class whose id equals classFilter (every class when it
// is null): first the class, then each of its interfaces. Either visitor may be null.
// Returns 0, or the first non-zero visitor result.
int32_t VisitClassTable(const ClassId* classFilter, ClassVisitor classVisitor, InterfaceVisitor interfaceVisitor,
                        void* context);
