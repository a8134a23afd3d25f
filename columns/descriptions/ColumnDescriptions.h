#pragma once
// The help texts of the column classes, one per kind and id. Each column looks its text up once,
// when it is built, and keeps the pointer; the user interface shows it on request.

// The description of the column with that kind and id, or the empty text when there is none. Never
// null; the text is static, so callers keep the pointer without copying.
const char16_t* LookupColumnDescription(int nKind, int nId);
