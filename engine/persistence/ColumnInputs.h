#pragma once
// The inputs of every calculation column are remembered per user in the registry, one key per
// column name below COLUMN_INPUTS_REGISTRY_PATH (under HKEY_CURRENT_USER), one value per named input:
// an int, a choice index or a bool as a REG_DWORD, a double as the 8 bytes of a REG_BINARY, a text
// as a REG_SZ and a blob as a REG_BINARY. Groups load the stored inputs over a new column's defaults
// and save them when the user changes them. Engine thread only.

#include <string_view>

#include "engine/values/FieldValueList.h"
#include "platform/registry/Registry.h"

class CIndicatorColumnBase;

inline constexpr std::u16string_view COLUMN_INPUTS_REGISTRY_PATH = u"Software\\Korvane\\Calvexa\\Indicators";

// Reads every input of the list from the key "<base path>\<column name>". Answers 0 when the key
// does not open (the inputs keep their values), else 1 whatever the single reads gave. A stored value
// of the wrong registry type or size, or one outside what the input accepts, is ignored. Loaded
// values carry no change flags, so the next assignment of the inputs counts as a change.
int LoadColumnInputs(std::u16string_view basePath, std::u16string_view columnName, CFieldValueList& inputs);
int LoadColumnInputs(std::u16string_view basePath, CIndicatorColumnBase& column);

// Creates or opens the key "<base path>\<column name>" and writes every input of the list. Answers 0
// when the key cannot be created, else 1 whatever the single writes gave.
int SaveColumnInputs(std::u16string_view basePath, std::u16string_view columnName, const CFieldValueList& inputs);
int SaveColumnInputs(std::u16string_view basePath, CIndicatorColumnBase& column);

// One input from or to an open key: 1 on success, 0 on failure (the input is then unchanged). Inputs
// without a name or of another type are neither read nor written and answer 0.
int ReadColumnInput(plat::HKEY hKey, CFieldValue& input);
int WriteColumnInput(plat::HKEY hKey, const CFieldValue& input);
