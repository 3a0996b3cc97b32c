# Debian's hardening flags (those dpkg-buildflags gives a package), for every
# program of the build, so the package's binary is built as the distribution
# builds its own: fortified libc calls, stack protector, read-only relocations
# bound at start. Fortification needs the optimizer, so a Debug build goes
# without it; so do the libFuzzer builds, whose sanitizer wraps those calls itself.
add_compile_options(-fstack-protector-strong)
if(NOT ZELVANOR_FUZZ)
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()
add_link_options(LINKER:-z,relro,-z,now)
