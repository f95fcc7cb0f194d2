// The Qt SQL copy the batch mover is measured against: a forward-only select and a prepared
// QSqlQuery insert in one transaction, each value handed over as Qt reads it; and the walk the
// suite's walk is measured against: the forward-only select, every value read as text.
#pragma once

#include <cstdint>
#include <string>

namespace BenchQt {

// Throws std::runtime_error with Qt's message; without Qt SQL in the build it says so.
void QtSqlCopy(const std::string &sourceFile, const std::string &targetFile);
// The rows walked.
int64_t QtSqlWalk(const std::string &sourceFile);

}  // namespace BenchQt
