#pragma once

#include <QString>

namespace plova {

// What the main window's Clear did.
struct ClearOutcome
{
    bool tagsRemoved = false;     // section "Tag" is gone from the settings file
    bool readingsRemoved = false; // the data log holds no reading
    QString failure;              // for the operator when it did not clear both
    qint64 readingsDeleted = 0;   // how many it held before
};

// The main window's Clear: every registered tag and every reading of the data
// log go together or not at all. The readings are deleted in a transaction
// held open while the tags are removed, so a refused settings write rolls
// them back; a commit refused after that puts the settings file back as it
// was. Only when that fails too are the tags gone while the readings stay,
// and the outcome says so.
ClearOutcome clearTagsAndReadings(const QString &settingsFile, const QString &dataLogFile);

} // namespace plova
