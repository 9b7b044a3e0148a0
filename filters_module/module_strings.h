#pragma once

// The module's own string table (code-page texts).
constexpr int kSobigFReason = 5000;
constexpr int kNetskyReason = 5001;

// The text with that number; empty when there is none.
const char* ModuleText(int number);
