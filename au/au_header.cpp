#include "au/au_header.h"

#include "host/qel_results.h"

QelResult ParseAuHeader(IQelByteStream*, IQelHostServices*, SoundFormat*) { return E_NOTIMPL; }
