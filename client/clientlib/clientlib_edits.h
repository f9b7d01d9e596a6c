#pragma once
// Which property numbers the staging setters accept.

#include <cstdint>

namespace clientlib {

enum class EditValueKind { Int, UInt64, Text };

bool isEditableServerProperty(uint64_t flag);
bool isEditableClientSelfProperty(uint64_t flag, bool textSetter);
bool isEditableChannelProperty(uint64_t flag, EditValueKind kind);

}  // namespace clientlib
