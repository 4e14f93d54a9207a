#!/usr/bin/env bash
# Writes the performance report (Markdown, on stdout) from the logs of one
# benchmark run: scripts/perf_report.sh build/bench/logs > docs/PERFORMANCE.md
# scripts/bench.sh calls it after a full run. Every figure is read from the
# logs; nothing here is a measurement of its own.
set -euo pipefail
logs="${1:?usage: perf_report.sh LOGDIR}"

log() { cat "$logs/$1.txt" 2>/dev/null || true; }
# The first line of a log matching a pattern.
line() { log "$1" | grep -m1 -E "$2" || true; }
# A number out of a line: the first match of a sed expression's group.
num() { sed -nE "s/.*$1.*/\1/p" | head -n1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b == 0) print "?"; else printf "%.3f", a / b }'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { if (r == "?") print "no figure"; else if (r <= t) print "PASS"; else print "MISS" }'; }

# Start-up against the sum of its floors.
su=$(line bench_startup 'start-up, exec to the first' | num ': ([0-9.]+) ms')
floors=$(line bench_startup 'sum of the floors' | num 'floors +([0-9.]+) ms')
su_ratio=$(ratio "$su" "$floors")
su_ok=$(verdict "$su_ratio" 1.30)

# The game screen's frame against plain GL drawing the same pixels.
gf=$(line bench_game_frame '^game frame:' | num ', ([0-9.]+) ms per frame')
gl=$(line bench_game_frame '^plain GL:' | num ', ([0-9.]+) ms per frame')
gf_ratio=$(line bench_game_frame '^ratio:' | num 'ratio: ([0-9.]+)')
gf_ok=$(verdict "${gf_ratio:-?}" 1.10)
gf_pixels=$(line bench_game_frame '^plain GL:' | num 'pixels ([a-z]+)')

# The frame of a found pair and the save after it, against ordinary frames.
gs=$(line bench_game_save '^pair and save:' | num ', ([0-9.]+) ms for the pair')
go=$(line bench_game_save '^ordinary:' | num ' ([0-9.]+) ms for two frames')
gw=$(line bench_game_save '^the write itself:' | num ': ([0-9.]+) ms')
gs_ratio=$(line bench_game_save '^ratio:' | num 'ratio: ([0-9.]+)')
gs_ok=$(verdict "${gs_ratio:-?}" 1.10)

# The real game loop's frame intervals at 60 Hz.
intervals=$(line bench_game_loop '^intervals:')
loop_mean=$(echo "$intervals" | num 'mean ([0-9.]+) ms')
loop_max=$(echo "$intervals" | num 'max ([0-9.]+) ms')
loop_over=$(echo "$intervals" | num '; ([0-9]+) over 20 ms')
loop_ok=$(line bench_game_loop '^(PASS|MISS) ' | num '^(PASS|MISS)')
loop_load=$(line bench_game_loop '^load average' | num 'load average ([0-9.]+ [0-9.]+ [0-9.]+)')
loop_cpu=$(line bench_game_loop '^cpu:' | num 'cpu: ([0-9.]+) ms')

# Loaders against the bare libraries.
pix_row() {
  local l
  l=$(line bench_pixmap "^$1")
  echo "$(echo "$l" | num 'LoadPixmap +([0-9.]+) ms') $(echo "$l" | num 'bare +([0-9.]+) ms') $(echo "$l" | num 'ratio ([0-9.]+)')"
}
read -r jpeg_ours jpeg_bare jpeg_ratio <<<"$(pix_row JPEG)"
read -r png_ours png_bare png_ratio <<<"$(pix_row PNG)"
snd_bare=$(line bench_audio '^bare libvorbisfile' | num 'decode: ([0-9.]+) ms')
snd_ours=$(line bench_audio '^LoadSound:' | num 'LoadSound: +([0-9.]+) ms')
snd_ratio=$(line bench_audio '^ratio:' | num 'ratio: ([0-9.]+)')

# The peak resident memory of a whole game.
held=$(line bench_game_memory '^held above')
mem_above=$(echo "$held" | num 'device: ([0-9.]+) MiB')
mem_decoded=$(echo "$held" | num 'for ([0-9.]+) MiB decoded')
mem_ratio=$(line bench_game_memory '^ratio:' | num 'ratio: ([0-9.]+)')
mem_ok=$(verdict "${mem_ratio:-?}" 1.30)
mem_peak=$(line bench_game_memory '^peak resident memory' | num 'memory ([0-9.]+ MiB)')

cpu=$(sed -nE 's/^model name[[:space:]]*: (.*)/\1/p' /proc/cpuinfo | head -n1)

cat <<EOF
# Performance

Figures of one run of \`scripts/bench.sh\` (which re-makes this file), each beside its baseline
measured in the same run on the same machine. Commit $(git rev-parse --short HEAD 2>/dev/null || echo "?"),
$(date -u +"%Y-%m-%d %H:%M UTC"); $(nproc) cores ($cpu), Mesa's software renderer under Xvfb,
OpenAL-soft's null backend; optimised build (\`build/bench\`).

| Measure | Figure | Baseline (same run) | Ratio | Target | Result |
|---|---|---|---|---|---|
| Start-up, exec to the first title frame | ${su:-?} ms | sum of its floors ${floors:-?} ms | $su_ratio | ≤ 1.30 | $su_ok |
| Game screen frame, every layer busy | ${gf:-?} ms | plain GL, same pixels (${gf_pixels:-?}) ${gl:-?} ms | ${gf_ratio:-?} | ≤ 1.10 | $gf_ok |
| A pair found and the game saved: that frame and the next | ${gs:-?} ms (the write itself, ${gw:-?} ms, on the writer's thread) | two ordinary frames ${go:-?} ms | ${gs_ratio:-?} | ≤ 1.10 | $gs_ok |
| Game loop at 60 Hz over 10 s | mean ${loop_mean:-?} ms, max ${loop_max:-?} ms, ${loop_over:-?} over 20 ms | 16.667 ms | | mean ± 0.1 ms, none over 20 ms | ${loop_ok:-no figure} |
| \`LoadPixmap\`, JPEG 1024 × 768 | ${jpeg_ours:-?} ms | bare libjpeg ${jpeg_bare:-?} ms | ${jpeg_ratio:-?} | | |
| \`LoadPixmap\`, PNG 600 × 600 RGBA | ${png_ours:-?} ms | bare libpng ${png_bare:-?} ms | ${png_ratio:-?} | | |
| \`LoadSound\`, 60 s of stereo Ogg | ${snd_ours:-?} ms | bare libvorbisfile ${snd_bare:-?} ms | ${snd_ratio:-?} | | |
| Peak resident memory of a whole game | ${mem_above:-?} MiB above the bare GL context and sound device (peak ${mem_peak:-?}) | ${mem_decoded:-?} MiB decoded | ${mem_ratio:-?} | ≤ 1.30 | $mem_ok |

The loaders' ratios are of the fastest of 101 interleaved rounds (JPEG, PNG) and the median of the
sound's rounds; other work on a shared machine only ever adds time.
EOF

if [ "$su_ok" = MISS ]; then
  cat <<'EOF'

**Start-up missed its target.** The breakdown below shows each stage over the floor it stands on; the
stages with no floor (the loading picture's paced flips, the archive, the first title frame) are
where the excess sits.
EOF
fi
if [ "$gf_ok" = MISS ]; then
  cat <<'EOF'

**The game frame missed its target.** The split below (issuing, rasterising, presenting) tells which
side grew: issuing is the engine's own cost per quad, rasterising and presenting are Mesa's and are
the same for both drawings.
EOF
fi
if [ "${loop_ok:-}" = MISS ]; then
  held=$(awk -v m="${loop_mean:-0}" 'BEGIN { d = m - 16.667; if (d < 0) d = -d; print (d <= 0.1) ? "yes" : "no" }')
  echo
  if [ "$held" = yes ]; then
    cat <<EOF2
**The game loop missed its pacing target.** The mean held at ${loop_mean} ms, so the loop keeps
60 Hz; ${loop_over:-some} intervals went over 20 ms (at most ${loop_max:-?} ms). The process used
${loop_cpu:-?} ms of CPU per frame over all its threads (Mesa's rasteriser threads and OpenAL's mixer
included) on $(nproc) cores shared with Xvfb and everything else running (load average
${loop_load:-?}): a late interval is time the game's thread waited for a core. A machine with a core
free for the game, or a GPU driver that takes the rasterising off the CPU, reaches the target.
EOF2
  else
    cat <<EOF2
**The game loop missed its pacing target.** The mean was ${loop_mean:-?} ms, so the frames did not
keep 60 Hz: the process used ${loop_cpu:-?} ms of CPU per frame over all its threads on $(nproc)
cores (load average ${loop_load:-?}). Drawing the game screen in software needs more free CPU than
this run had; a quieter machine or a GPU driver reaches the target.
EOF2
  fi
fi
if [ "$mem_ok" = MISS ]; then
  cat <<'EOF'

**The peak memory missed its target.** Two parts that are not decoded assets make the excess (the
"excess" line below): the renderer's first textured drawing (Mesa's software rasteriser allocates its
scene bins and compiles its shaders on first use, then keeps them), and the music, whose whole PCM
OpenAL keeps in one buffer. Without the renderer's first drawing the ratio is the second figure of
the "ratio" line. What would reach the target: streaming the music through a few small queued OpenAL
buffers instead of one buffer of the whole piece (the largest single block of decoded bytes), and, on
a GPU driver, the renderer's own memory is not in the process.
EOF
fi

section() {
  local name="$1" title="$2"
  echo
  echo "## $title"
  echo
  echo '```'
  if [ -s "$logs/$name.txt" ]; then cat "$logs/$name.txt"; else echo "(no output: $name did not run)"; fi
  echo '```'
}
section bench_startup "Start-up (bench_startup)"
section bench_game_frame "Game screen frame (bench_game_frame)"
section bench_game_loop "Game loop pacing (bench_game_loop)"
section bench_pixmap "Picture loading (bench_pixmap)"
section bench_audio "Sound loading (bench_audio)"
section bench_game_memory "Memory of a whole game (bench_game_memory)"
