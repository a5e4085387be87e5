// minihost: a stand-in host for the plug-in module. It loads the module by its five
// exports, lists and registers its classes, owns the class instances, and provides
// every host service the module calls: memory, handle memory, byte streams, value
// dictionaries, the registrar and registry, file lookup, sound services (format
// dictionaries, compressor lookup, sound streams, decoding streams, export
// converters) and media services (items naming files). It also registers eight codecs
// of its own as compressors of the AU family: G.711 A-law, the wider linear encodings
// (24- and 32-bit integers, 32- and 64-bit floats) and, where the build has
// libsndfile, three ADPCM decoders (minihost/host_classes.h lists them).
//
// This header gathers the host's public headers for a program that uses all of it;
// code inside minihost includes the one it needs.
//
// MINIHOST_HAVE_SNDFILE and MINIHOST_HAVE_SOXR (0 or 1) are defined for every target
// linking minihost: whether libsndfile and libsoxr were found for this configuration.
//
// Objects of a host program (receptors, readers, their streams) can be built on
// minihost/host_object.h, which counts them with the host's own objects.
#pragma once

#include "minihost/class_description.h"
#include "minihost/dict_value.h"
#include "minihost/fault_plan.h"
#include "minihost/host.h"
#include "minihost/host_classes.h"
#include "minihost/host_names.h"
#include "minihost/host_results.h"
#include "minihost/host_stats.h"
#include "minihost/sample_layout.h"
