// The zarn-settings commands. Each takes its parsed arguments (the number of positional
// arguments already checked) and returns the exit status; every problem has been reported.
// SPDX-License-Identifier: MIT
#pragma once

#include "tools/Cli.h"

namespace zarn::cli {

// Settings files and descriptions.
int CompileCommand(const Args& args);
int DumpCommand(const Args& args);
int CheckCommand(const Args& args);
int ImageCommand(const Args& args);
int LearnCommand(const Args& args);

// Settings of an image.
int ShowCommand(const Args& args);
int GetCommand(const Args& args);
int SetCommand(const Args& args);
int ResetCommand(const Args& args);
int DiffCommand(const Args& args);
int EepromExtractCommand(const Args& args);
int EepromInjectCommand(const Args& args);
int InfoCommand(const Args& args);

// Settings profiles.
int ExportCommand(const Args& args);
int ApplyCommand(const Args& args);

// From the image to the chip and back.
int FlashPlanCommand(const Args& args);
int VerifyCommand(const Args& args);

}  // namespace zarn::cli
