#pragma once
// The names under which other programs reach Velmora's documents on the session bus. They never
// change once released: scripts and other programs keep them.

inline constexpr char kAutomationBusName[] = "com.korvane.Velmora";
inline constexpr char kFactoryPath[] = "/com/korvane/Velmora";
inline constexpr char kDocumentPathPrefix[] = "/com/korvane/Velmora/Document/";
inline constexpr char kFactoryInterface[] = "com.korvane.Velmora.Factory";
inline constexpr char kDocumentInterface[] = "com.korvane.Velmora.Document";
inline constexpr char kCommandTargetInterface[] = "com.korvane.Velmora.CommandTarget";

// Errors of our own; the bus's standard ones (InvalidArgs, UnknownObject, ...) serve the rest.
inline constexpr char kErrorRefused[] = "com.korvane.Velmora.Error.Refused";
inline constexpr char kErrorFailed[] = "com.korvane.Velmora.Error.Failed";
inline constexpr char kErrorDialogOpen[] = "com.korvane.Velmora.Error.DialogOpen";
inline constexpr char kErrorNotSupported[] = "com.korvane.Velmora.Error.NotSupported";
inline constexpr char kErrorDisabled[] = "com.korvane.Velmora.Error.Disabled";

// QueryStatus flags.
inline constexpr unsigned OLECMDF_SUPPORTED = 1;
inline constexpr unsigned OLECMDF_ENABLED = 2;
inline constexpr unsigned OLECMDF_LATCHED = 4;
