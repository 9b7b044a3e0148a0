#pragma once
#include "ui/rules/rule_dialog.h"

#include <memory>

// The rule dialog for a type (0–2, 4–8), adding (position -1) or editing.
std::unique_ptr<TfrmRuleDialog> MakeRuleDialog(QWidget* parent, std::uint8_t type, std::int64_t position);
