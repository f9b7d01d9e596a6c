#pragma once
// What the interface knows about voice codecs by itself: the bit rate a
// codec needs at a quality, the four presets of the channel dialog and what
// each stands for under the user's codec rights, and the item model that
// greys out codecs the user may not pick.

#include <QStandardItemModel>

// Preset numbers, also the ids of the dialog's preset radio buttons.
enum CodecPreset { CodecPresetCustom = 0, CodecPresetVoiceMobile = 1, CodecPresetVoiceDesktop = 2, CodecPresetMusic = 3 };

// Bits of the codec permission mask (CELT mono has none).
enum CodecPermissionBit {
    CodecPermOpusMusic = 1,
    CodecPermOpusVoice = 2,
    CodecPermSpeex32 = 4,
    CodecPermSpeex16 = 8,
    CodecPermSpeex8 = 16,
};

// The voice bit rate in bit/s, whole bytes per 20 ms frame. A codec outside
// 0..5 or a quality outside 0..10 is logged and answered for 0.
int getCodecBitrate(int codec, int quality);
// The same with the packet overhead of 18000 bit/s.
int getCodecBitrateWithOverhead(int codec, int quality);
// Codec and quality of a preset under the rights in codecMask, quality
// capped at maxQuality; preset 0 keeps the caller's pair and only caps.
void getCodecPresetSettings(int preset, int* codec, int* quality, int codecMask, int maxQuality);
// The preset (Music before Voice Desktop before Voice Mobile) that gives
// exactly this pair, 0 when none does.
int findCodecPreset(int codec, int quality, int codecMask, int maxQuality);

// The codec combo box's model: an entry is selectable only while its
// CodecUsableRole data is true.
class CodecComBoxItemModel : public QStandardItemModel {
    Q_OBJECT
public:
    static constexpr int CodecUsableRole = Qt::UserRole + 1;
    using QStandardItemModel::QStandardItemModel;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
};
