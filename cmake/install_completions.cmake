# Installs the bash, zsh and fish completions, run by `cmake --install`: the directory each
# shell searches depends on the prefix, which is known only now. vlk_doc_dir, vlk_datadir
# and vlk_{bash,zsh,fish}_dir (the cache variables; empty means the default below) are set
# by the install rules before this script runs.
set(prefix "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/+$" "" prefix "${prefix}")

# Debian's zsh has /usr/local/share/zsh/site-functions and /usr/share/zsh/vendor-completions
# on its fpath; bash-completion searches <dir>/bash-completion/completions for each data
# directory (/usr/local/share and /usr/share by default, and ~/.local/share); fish, with no
# XDG_DATA_DIRS, searches /usr/share/fish/vendor_completions.d and /etc/fish/completions
# (the administrator's, which is where a local install belongs) but nothing under /usr/local.
set(bash_default "${vlk_datadir}/bash-completion/completions")
if(prefix STREQUAL "/usr")
  set(zsh_default "${vlk_datadir}/zsh/vendor-completions")
else()
  set(zsh_default "${vlk_datadir}/zsh/site-functions")
endif()
if(prefix STREQUAL "/usr/local")
  set(fish_default "/etc/fish/completions")
else()
  set(fish_default "${vlk_datadir}/fish/vendor_completions.d")
endif()

foreach(shell bash zsh fish)
  set(dir "${vlk_${shell}_dir}")
  if(dir STREQUAL "")
    set(dir "${${shell}_default}")
  endif()
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${prefix}/${dir}")
  endif()
  set(vlk_${shell}_full "${dir}")
endforeach()

# file(INSTALL) puts DESTDIR in front and records the files in the install manifest.
file(INSTALL DESTINATION "${vlk_bash_full}" TYPE FILE RENAME vlk FILES "${vlk_doc_dir}/vlk.bash")
file(INSTALL DESTINATION "${vlk_zsh_full}" TYPE FILE FILES "${vlk_doc_dir}/_vlk")
file(INSTALL DESTINATION "${vlk_fish_full}" TYPE FILE FILES "${vlk_doc_dir}/vlk.fish")
