// Writing one Sun AU file from a received sound stream: the host converts the sound
// as the writer's export options ask, then the header and exactly the declared number
// of data bytes go to the target, in sequence, with the samples turned into the file's
// layout on the way.
#pragma once

#include "host/qel_interfaces.h"

// The writer's table slot that writes the file forwards here. The export options are
// asked of writer through its own interface, as any caller of the slot would ask
// them. None of the arguments is kept past the call; target holds a reference of its
// own while it lasts. A failure leaves in target what was written before it.
QelResult WriteAuFile(IQelHostServices* hostServices, IQelWriter* writer, IQelByteStream* soundStream,
                      IQelValueDict* formatDict, IQelByteStream* target);
