#!/bin/sh
# Makes the small movie and sound clips the asset tests and benchmarks read,
# and the fuzz seeds. Needs Debian's ffmpeg (libaom-av1, libopus). Run from
# this folder; the outputs are committed.
set -eu
common="-hide_banner -loglevel error -y -bitexact -fflags +bitexact"

# 64x48, 3 moving frames at 30 fps, AV1 8-bit 4:2:0, with a stereo Opus track.
ffmpeg $common -f lavfi -i "testsrc2=size=64x48:rate=30:duration=0.1,noise=alls=30:allf=t" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=0.1" -ac 2 \
  -frames:v 3 -c:v libaom-av1 -cpu-used 8 -crf 35 -g 3 -pix_fmt yuv420p \
  -c:a libopus -b:a 24k -map_metadata -1 -cluster_time_limit 1000 movie_av1_opus.webm

# The same picture without sound, 10-bit: not played.
ffmpeg $common -f lavfi -i "testsrc=size=64x48:rate=30:duration=0.1" \
  -frames:v 1 -c:v libaom-av1 -cpu-used 8 -crf 50 -pix_fmt yuv420p10le \
  -map_metadata -1 movie_av1_10bit.webm

# A mono Ogg Opus sound of 0.25 s.
ffmpeg $common -f lavfi -i "sine=frequency=660:sample_rate=48000:duration=0.25" \
  -c:a libopus -b:a 16k -map_metadata -1 sound_mono.opus

# One 16x16 frame whose sequence header signals full range.
ffmpeg $common -f lavfi -i "testsrc=size=16x16:rate=30:duration=0.1" \
  -frames:v 1 -c:v libaom-av1 -cpu-used 8 -crf 50 -pix_fmt yuvj420p -color_range pc \
  -map_metadata -1 movie_av1_full_range.webm

# Seeds of the WebM and Ogg fuzz targets.
seeds=../../fuzz/corpus
mkdir -p "$seeds/webm_fuzz" "$seeds/ogg_fuzz"
cp movie_av1_opus.webm movie_av1_10bit.webm movie_av1_full_range.webm "$seeds/webm_fuzz/"
cp sound_mono.opus "$seeds/ogg_fuzz/"
ffmpeg $common -f lavfi -i "sine=frequency=300:sample_rate=48000:duration=0.06" -ac 2 \
  -c:a libopus -b:a 12k -frame_duration 10 -map_metadata -1 "$seeds/ogg_fuzz/stereo_short.opus"
# The same with a leading odd byte: the target puts page checksums right.
for f in sound_mono.opus stereo_short.opus; do
  { printf '\001'; cat "$seeds/ogg_fuzz/$f"; } > "$seeds/ogg_fuzz/fixed_$f"
done
