#!/usr/bin/env bash
# Checks every built .8bf as an editor would load it: the right machine type, exactly one
# export (PluginMain), and no DLL imported but the system's own (the C++ runtime is linked in).
# Also checks that edition F's modules carry the maths library and the extras, the image
# decoder among them (nothing calls them, so only the symbol table shows they are there), that
# the decoder's COM comes from ole32, and that the D and E modules carry none of it.
set -uo pipefail
cd "$(dirname "$0")/.."

# DLLs every Windows installation has. Compared without case.
allowed_dlls='^(kernel32|user32|gdi32|shell32|advapi32|comctl32|comdlg32|ole32|oleaut32|shlwapi|uxtheme|version|windowscodecs|ntdll|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'

# module path and the machine it must be built for (arguments "path|machine" replace the list)
modules=(
  "build-win64/modules/Tarnwell D-150 64bit.8bf|x86-64"
  "build-win64/modules/Tarnwell E-150 64bit.8bf|x86-64"
  "build-win64/modules/Tarnwell F-150 64bit-test.8bf|x86-64"
  "build-win32/modules/Tarnwell F-150 32bit.8bf|i386"
)
((${#@})) && modules=("$@")

# A few routines of each part of the maths library (mathlib/), looked up with nm -C.
mathlib_routines=(
  FastInvSqrt FastSqrtDouble IntSqrtBisect BucketFirst SafeHypot IsSingleWorkerPlanMode  # scalars, fast roots
  Vec2Add3 Cross3 NormalizeInPlace3 NormalizeInPlace3FWide Reflect3F                     # vectors
  ComplexMultiply ComplexDivide ComplexSqrt ComplexAcos ComplexCayley                    # complex numbers
  MultiplyMatrix4 InvertMatrix4 InvertMatrix3F SolveMatrix3 Det4 OrientedMatrixFromVector   # matrices
  InterpolateTriangleUW BarycentricCoordinates2 OnOppositeSides                            # triangles
  PositiveAngleDouble PseudoAngle FastAtan2 InitialBearing SphereUVFromDir PolarFromXY    # angles, spheres
  PlaneFromPoints PlaneSide IntersectPlanes IntersectThreePlanesF ClosestPointsOfLines NormalAt  # planes, lines
  AxisAngleMatrix4 RotationBetweenF RotationBetweenStableF RotationFromTo RotateToward RotateAboutY  # rotations
  ClassifySegments IntersectSegmentsXY PointSegmentDistance3 ClosestPointOnSegment3T Circumcircle LineCrossingParameter  # segments
)
# A few of edition F's extra routines (extras/), which no entry point reaches.
extras_routines=(
  ComputePreviewScale ConvertRgbToImageSpace IsOtherFilterCase    # host framework, record getters
  ConfigureHostRow ReportProgressThrottled OpenAddress            # run-state glue, web openers
  ShowAboutBoxFrom ShowInstallationDialog                         # extra dialogs
  Rule30Between Rule30Step RandomBetween                          # rule-30 draws
  AddSecondsToTime GetRowBufferWord MaskByteAt                    # dates, run-record accessors
  ReduceLevelRange LevelMinMaxSum ResampleImageSharp             # level operations, resampling
  RunLineFilterJobs InitKernelState RecursiveGaussianLineRgba8    # line-filter launchers, serial filters
  IntersectVRect AngleInRect16 HilbertIndexToXY BuildRefinementOrder   # rectangles, curve order
  StretchRect16 ReleaseMemoryDC                                   # device contexts
  GetTexelChannels BilinearChannelsFixed UpsampleValue EdgeToAlpha ResolveWrapLinearFade  # texels, samplers
  BuildGaussianKernelTable CopyPixelsSameGeometry FootprintLevelCached FastLog2  # kernels, image records
  WrapTileGetA LineIOExtended RankEqualiseLevel EqualiseHistogram  # rolled tiles, extended lines, rank, histograms
  HueWarp BiasCurve SampleHueTable QuantiseToColourTable          # colour-maths variants, curves, palettes
  Bgrx32ToPyramid PyramidToBgr24 ChooseScaling CallTwoArguments   # bitmap rows, choices, call-throughs
  ReduceScaledLevelWhole UpsampleFloatSmooth                      # grid transfer
  BuildDistanceToOpaque PropagateFlowFront SampleTapBilinear      # distance and flow fields, renderer lookups
  VCycle SolveMultigridVCycles ChannelGradientPlanes PlaneToChannel  # multigrid V-cycle, channel planes
)
# Edition F's Windows extras: drawing, bitmaps and the image decoder (not in the Linux build).
windows_extras_routines=(
  DrawIconScaled BlitBitmap DrawAboutPictureSquare DrawImageResourceInControl PyramidToBitmap24
  LoadResourceBitmap LoadImageFileBitmap LoadResourcePixelsOnce ScaleAndConvert CopyBgr32Pixels
  OwnResizeToBitmap GetOsVersion
  RunRenderOnlyPass ReadPreviewPlanes CheckerboardColour          # run-mode passes, preview readers
  InitCellGridRect SortFloatPairs TransformAboutCentre            # renderer companions, conversions
  MapCornerGridHilbert                                            # Hilbert-order corner mapping
  RunJobsSerial FinishJobSynchronously ProcessorCount             # serial job runner
)

passed=0
failed=0
fail() { echo "FAILED: $1: $2"; bad=1; }

for entry in "${modules[@]}"; do
  file=${entry%|*}
  machine=${entry#*|}
  bad=0
  if [[ $machine == i386 ]]; then objdump=i686-w64-mingw32-objdump; format=pei-i386; arch='i386'
  else objdump=x86_64-w64-mingw32-objdump; format=pei-x86-64; arch='i386:x86-64'; fi

  if [[ ! -f $file ]]; then
    fail "$file" "not built"
  else
    header=$("$objdump" -f "$file" 2>&1)
    grep -q "file format $format\$" <<<"$header" || fail "$file" "not a $machine PE image ($(grep -o 'file format.*' <<<"$header"))"
    grep -q "^architecture: $arch," <<<"$header" || fail "$file" "machine is not $machine"

    dump=$("$objdump" -p "$file" 2>&1)
    sed -n '/^Characteristics/,/^$/p' <<<"$dump" | grep -qx $'\tDLL' || fail "$file" "not a DLL"
    exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -n 's/^\s*\[ *[0-9]*\] //p')
    [[ $exports == "PluginMain" ]] || fail "$file" "exports '$(tr '\n' ' ' <<<"$exports")' instead of just PluginMain"

    symbols=$("${objdump%objdump}nm" -C "$file" 2>&1)
    if [[ $(basename "$file") == "Tarnwell F-"* ]]; then
      for r in "${mathlib_routines[@]}"; do
        grep -qE "[[:space:]]$r\(" <<<"$symbols" || fail "$file" "does not carry the maths routine $r"
      done
      for r in "${extras_routines[@]}" "${windows_extras_routines[@]}"; do
        grep -qE "[[:space:]]$r\(" <<<"$symbols" || fail "$file" "does not carry the extra routine $r"
      done
      # The image decoder reaches the imaging component through COM, not as an imported DLL.
      dlls=$(sed -n 's/^\s*DLL Name: //p' <<<"$dump")
      grep -qix 'ole32.dll' <<<"$dlls" || fail "$file" "does not import ole32.dll, which the image decoder needs"
      grep -qix 'windowscodecs.dll' <<<"$dlls" && fail "$file" "imports windowscodecs.dll instead of creating its factory through COM"
    else
      for r in "${extras_routines[@]}" "${windows_extras_routines[@]}"; do
        grep -qE "[[:space:]]$r\(" <<<"$symbols" && fail "$file" "carries the extra routine $r (edition F's only)"
      done
      for r in "${mathlib_routines[@]}"; do
        grep -qE "[[:space:]]$r\(" <<<"$symbols" && fail "$file" "carries the maths routine $r (edition F's only)"
      done
    fi

    imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$dump")
    [[ -n $imports ]] || fail "$file" "imports nothing (unexpected for a module)"
    while read -r dll; do
      [[ -z $dll ]] && continue
      grep -qiE "$allowed_dlls" <<<"$dll" || fail "$file" "imports $dll, which is not a system DLL"
    done <<<"$imports"
  fi
  if ((bad)); then failed=$((failed + 1)); else passed=$((passed + 1)); echo "ok: $file ($machine; imports $(tr '\n' ' ' <<<"$imports"))"; fi
done

echo "check-modules: $passed passed, $failed failed"
((failed == 0))
