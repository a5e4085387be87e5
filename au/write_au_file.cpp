/*
 * Answers WriteAuFile with E_NOTIMPL, reading no argument and writing nothing.
 */
#include "au/writer.h"

#include "host/qel_results.h"

QelResult QEL_CALL AU_IQelWriter::WriteAuFile(IQelByteStream*, IQelValueDict*, IQelUnknown*, IQelByteStream*) {
  return E_NOTIMPL;
}
