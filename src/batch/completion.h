#pragma once
// The bash completion script of kestrix-batch, made from the operations, their options and the
// formats the codecs read and write.
#include <string>

std::string BashCompletion();
