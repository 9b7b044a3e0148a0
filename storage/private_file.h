#pragma once
#include <string>

// Makes a data file readable and writable by its owner only: for files that hold
// scrambled credentials. Called after the file was created or replaced by a rebuild.
void MakePrivateFile(const std::string& fileName);
