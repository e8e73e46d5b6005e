#!/usr/bin/env python3
"""Makes the Windows Media recording profiles that ship in the program folder's
"Profile": Program/Setting/Profile/<n> <quality>.prx, one per capture quality
of the settings ("Good", "Better", "Best", in that order: the record handlers
take the profile of the quality's index in the folder's name order).

Each profile has one WMA audio stream and one video stream of 640 x 480, the
largest size recorded as Windows Media (larger sizes are recorded as AVI); the
record handler takes the video bit rate, frame rate and quality and the audio
bit rate, sample rate and channels, and records at the camera's own size.
The files are the profile XML of the Windows Media Format runtime, as UTF-16
with a byte-order mark. Run: python3 tools/make-profiles.py (the output is
committed)."""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, 'Program', 'Setting', 'Profile')

AUDIO = '{73647561-0000-0010-8000-00AA00389B71}'
VIDEO = '{73646976-0000-0010-8000-00AA00389B71}'
WMA2 = '{00000161-0000-0010-8000-00AA00389B71}'
WMV3 = '{33564D57-0000-0010-8000-00AA00389B71}'
WIDTH, HEIGHT = 640, 480
KEY_SPACING = 8  # seconds

# name, video bits per second, frames per second, quality (0 to 100),
# audio bits per second, samples per second, channels
QUALITIES = [
    ('Good', 250000, 30, 50, 32000, 22050, 2),
    ('Better', 500000, 30, 75, 64000, 44100, 2),
    ('Best', 1000000, 30, 90, 128000, 44100, 2),
]


def block_align(bits_per_second, rate):
    # The bytes of about 2048 samples at the bit rate, rounded to 8, plus a 64-byte margin.
    return bits_per_second // 8 * 2048 // rate // 8 * 8 + 64


def profile(name, vbits, fps, quality, abits, rate, channels):
    align = block_align(abits, rate)
    per_frame = 10000000 // fps
    description = ('%s quality, for recordings up to %d x %d: %d Kbps video at %d frames a second, '
                   '%d Kbps %s audio at %d Hz' % (name, WIDTH, HEIGHT, vbits // 1000, fps, abits // 1000,
                                                  'stereo' if channels == 2 else 'mono', rate))
    return f'''<profile version="589824" storageformat="1" name="{name}" description="{description}">
  <streamconfig majortype="{AUDIO}" streamnumber="1" streamname="Audio Stream" inputname="Audio409" bitrate="{abits}" bufferwindow="3000" reliabletransport="0" decodercomplexity="" rfc1766langid="en-us">
    <wmmediatype subtype="{WMA2}" bfixedsizesamples="1" btemporalcompression="0" lsamplesize="{align}">
      <waveformatex wFormatTag="353" nChannels="{channels}" nSamplesPerSec="{rate}" nAvgBytesPerSec="{abits // 8}" nBlockAlign="{align}" wBitsPerSample="16"/>
    </wmmediatype>
  </streamconfig>
  <streamconfig majortype="{VIDEO}" streamnumber="2" streamname="Video Stream" inputname="Video409" bitrate="{vbits}" bufferwindow="5000" reliabletransport="0" decodercomplexity="AU" rfc1766langid="en-us">
    <videomediaprops maxkeyframespacing="{KEY_SPACING * 10000000}" quality="{quality}"/>
    <wmmediatype subtype="{WMV3}" bfixedsizesamples="0" btemporalcompression="1" lsamplesize="0">
      <videoinfoheader dwbitrate="{vbits}" dwbiterrorrate="0" avgtimeperframe="{per_frame}">
        <rcsource left="0" top="0" right="{WIDTH}" bottom="{HEIGHT}"/>
        <rctarget left="0" top="0" right="{WIDTH}" bottom="{HEIGHT}"/>
        <bitmapinfoheader biwidth="{WIDTH}" biheight="{HEIGHT}" biplanes="1" bibitcount="24" bicompression="WMV3" bisizeimage="0" bixpelspermeter="0" biypelspermeter="0" biclrused="0" biclrimportant="0"/>
      </videoinfoheader>
    </wmmediatype>
  </streamconfig>
</profile>
'''


def main():
    os.makedirs(OUT, exist_ok=True)
    for old in os.listdir(OUT):
        if old.lower().endswith('.prx'):
            os.remove(os.path.join(OUT, old))
    for index, q in enumerate(QUALITIES):
        path = os.path.join(OUT, '%d %s.prx' % (index + 1, q[0]))
        text = profile(*q).replace('\n', '\r\n')
        with open(path, 'wb') as f:
            f.write('\ufeff'.encode('utf-16-le') + text.encode('utf-16-le'))
        print(path)


if __name__ == '__main__':
    main()
