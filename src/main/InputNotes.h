#pragma once
// What the user must hear about the input of a document once it has been read:
// compressed files that could be unpacked only in part.

#include <QStringList>

class TFileMan;

// One message per file of files whose decompression ended early, naming the file
// and the reason, in print order. A document that has been laid out has read them
// all; any other file is read here.
QStringList DecompressionFaults(TFileMan& files);
