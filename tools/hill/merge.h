// hill/merge.h - reading korvo-hill's JSON back, and merging the partials of
// one hill (the shares played on many machines) into the whole of it.
#pragma once
#include <string>
#include <vector>

#include "hill/model.h"

namespace korvo::hill {

struct Loaded {
  Hill hill;
  std::string error;  // one line naming the file; "" on success
};

// text is the content of the file called name.
Loaded readPartial(const std::string& text, const std::string& name);

// Each path is read and checked; together they must cover every pair of one
// hill exactly once. The result is the hill as one whole run leaves it.
Loaded mergePartials(const std::vector<std::string>& paths);

}  // namespace korvo::hill
