// hill/keep/keep.h - korvo-hill's sub-commands over a store of kept hills.
#pragma once

namespace korvo::hill::keep {

int runCommand(int argc, char** argv);

}  // namespace korvo::hill::keep
