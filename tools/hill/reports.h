// hill/reports.h - everything korvo-hill prints and writes, made from a hill.
// Each is a pure function of the hill, so a merge of partials and one whole
// run give the same bytes.
#pragma once
#include <string>

#include "hill/model.h"

namespace korvo::hill {

std::string rankingTable(const Hill& hill);  // standard output
std::string rankingCsv(const Hill& hill);
std::string pairsCsv(const Hill& hill);
std::string hillJson(const Hill& hill);
std::string hillHtml(const Hill& hill);

// One CSV field, quoted only where it has to be.
std::string csvField(const std::string& field);
// The settings, seed, mode and warriors as the JSON file has them: two
// partials belong to one hill exactly when these texts are equal.
std::string hillIdentity(const Hill& hill);

}  // namespace korvo::hill
