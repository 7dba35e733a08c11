#pragma once

#include <QString>

namespace plova {

// The summaries kept beside the central readings, so that a long range is
// read from a few rows per hour or day rather than from every reading:
// rfidiohour per station, tag, IODate and hour slot (the first two
// characters of IOTime), rfidioday per station, tag and IODate; both apart
// for readings without an IOTime (`timed`). Each holds its readings' count,
// the lowest, highest and sum of both quantities, and its first and last
// reading as a key that orders them as the viewer does (IOTime, then the
// data log and its row number) followed by both readings.
namespace CentralSummary {

// A statement that adds the rfidiodata rows `addedRows` yields (a SELECT or
// an INSERT ... RETURNING of whole rows) to both summaries, with the
// parameters of `addedRows`.
QString addStatement(const QString &addedRows);

// A reading's key, as the summaries' first and last rows hold it, from the
// columns of rfidiodata.
const QString &rowKey();

} // namespace CentralSummary

} // namespace plova
