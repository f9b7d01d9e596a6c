#include "admin/codecpresets.h"

#include <QtGlobal>

#include "admin/adminlog.h"

namespace {

// Nominal bit rates by codec (0 Speex narrowband .. 5 Opus music) and
// quality 0..10.
constexpr quint32 kCodecBitrateTable[6][11] = {
    {2150, 3950, 5950, 8000, 8000, 11000, 11000, 15000, 15000, 18200, 24600},
    {3950, 5750, 7750, 9800, 12800, 16800, 20600, 23800, 27800, 34200, 42200},
    {4150, 7550, 9550, 11600, 14600, 18600, 22400, 25600, 29600, 36000, 44000},
    {32000, 32000, 40000, 40000, 40000, 48000, 48000, 48000, 48000, 64000, 96000},
    {4096, 8192, 12288, 16384, 20480, 24576, 28672, 32768, 36864, 40960, 45056},
    {7200, 14400, 21600, 28800, 36000, 43200, 50400, 57600, 64800, 72000, 79200},
};

// Headers of the voice packets on the wire, in bit/s.
constexpr int kPacketOverhead = 18000;
// One voice frame is 20 ms.
constexpr int kFramesPerSecond = 50;

constexpr int kOpusVoice = 4;
constexpr int kOpusMusic = 5;
constexpr int kCeltMono = 3;

}  // namespace

int getCodecBitrate(int codec, int quality)
{
    if (codec < 0 || codec > 5) {
        adminlog::error(QStringLiteral("Invalid codec: %1").arg(codec));
        codec = 0;
    }
    if (quality < 0 || quality > 10) {
        adminlog::error(QStringLiteral("Invalid quality: %1").arg(quality));
        quality = 0;
    }
    const quint32 bitsPerFrame = kCodecBitrateTable[codec][quality] / kFramesPerSecond;
    const quint32 bytesPerFrame = (bitsPerFrame + 7) / 8;
    return static_cast<int>(bytesPerFrame * kFramesPerSecond * 8);
}

int getCodecBitrateWithOverhead(int codec, int quality) { return getCodecBitrate(codec, quality) + kPacketOverhead; }

void getCodecPresetSettings(int preset, int* codec, int* quality, int codecMask, int maxQuality)
{
    switch (preset) {
    case CodecPresetCustom:
        break;
    case CodecPresetVoiceMobile:
    case CodecPresetVoiceDesktop:
        *codec = kOpusVoice;
        *quality = preset == CodecPresetVoiceMobile ? 4 : 6;
        if ((codecMask & CodecPermOpusVoice) == 0) {
            if (codecMask & CodecPermSpeex32)
                *codec = 2;
            else if (codecMask & CodecPermSpeex16)
                *codec = 1;
            else if (codecMask & CodecPermSpeex8)
                *codec = 0;
            else if (codecMask & CodecPermOpusMusic)
                *codec = kOpusMusic;
            else
                *codec = kCeltMono;
            // The replacements sound worse at the same step; desktop voice
            // makes up for it with one step more.
            if (preset == CodecPresetVoiceDesktop) *quality = 7;
        }
        break;
    case CodecPresetMusic:
        *codec = (codecMask & CodecPermOpusMusic) ? kOpusMusic : kCeltMono;
        *quality = 6;
        break;
    default:
        // The presets are the ids of the dialog's own radio buttons: another
        // number is a broken program, and the line ends it.
        adminlog::critical(QStringLiteral("Invalid codec preset: %1").arg(preset));
        return;
    }
    if (*quality > maxQuality) *quality = maxQuality;
}

int findCodecPreset(int codec, int quality, int codecMask, int maxQuality)
{
    for (int preset : {CodecPresetMusic, CodecPresetVoiceDesktop, CodecPresetVoiceMobile}) {
        int c = 0;
        int q = 0;
        getCodecPresetSettings(preset, &c, &q, codecMask, maxQuality);
        if (c == codec && q == quality) return preset;
    }
    return CodecPresetCustom;
}

Qt::ItemFlags CodecComBoxItemModel::flags(const QModelIndex& index) const
{
    if (index.isValid() && index.data(CodecUsableRole).toBool()) return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return Qt::NoItemFlags;
}
