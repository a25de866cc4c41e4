// The codes of the system's error table, one list for every layer: the file layer and the
// printer return them, the error handler (errors/) shows and sorts them, and the screens
// hand them on unchanged.
#pragma once

enum ErrorCode : int {
  kOk = 0,
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kDivisionByZero = 11,
  kStringSpace = 14,
  kPrinterTimeout = 24,  // the device timeout; only the printer gives it
  kBadFileNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIo = 57,
  kDiskFull = 61,
  kReadPastEnd = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kDeviceUnavailable = 68,
  kWriteProtected = 70,
  kFeatureNotSupported = 73,
  kAccessError = 75,
  kPathNotFound = 76,
};
