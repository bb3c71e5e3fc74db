#pragma once

// MP3 streams made byte by byte for what an encoder never writes.

#include <QByteArray>

// A stream whose level change one step up would make its frames read
// differently, so the change must be refused. Twenty frames (MPEG-1 layer III,
// 128 kbit/s, 44.1 kHz, 417 bytes, no CRC) whose only coded granule has the
// gain 254; the bits around that gain are chosen so that at 255 they spell a
// frame header of the same stream, 9 bytes into each frame. Between the tenth
// and the eleventh frame lies damage: 500 bytes of zeros with one lone header
// 417 bytes before the eleventh frame's spot. Before the change that header
// leads nowhere and the eleventh frame is found where it starts; after it the
// lone header chains through the spots, and the frames would be found there.
// One step down changes nothing of the sort.
inline QByteArray FramesAGainStepWouldShift() {
    const QByteArray header = QByteArray::fromHex("fffb9064");
    QByteArray frame = header + QByteArray(417 - 4, '\0');
    // Side information from byte 4: part2_3_length 1 (bits 20..31), big
    // values ending in a 1 bit, then the gain (bits 41..48) 254, and the
    // bits after it; the other three granules code nothing.
    frame[4 + 3] = char(0x01);
    frame[4 + 5] = char(0xff);
    frame[4 + 6] = char(0x7b); // the gain's last bit, then 111 1011
    frame[4 + 7] = char(0x90);
    frame[4 + 8] = char(0x64);
    QByteArray damage(500, '\0');
    damage.replace(92, 4, header); // 92 + 417 = 500 + 9
    QByteArray stream;
    for (int i = 0; i < 10; ++i)
        stream += frame;
    stream += damage;
    for (int i = 0; i < 10; ++i)
        stream += frame;
    return stream;
}
