# The levels of the folders under src/, written here only: cmake/check_layers.cmake reads them for
# the include lines and the link lines, docs/architecture.md describes each folder.
#
# A folder may include the headers of folders on a lower level and link their libraries; folders on
# one level do not use each other. A new folder must be given its level here.
#   0 protocol              frame format, reply codes (pure)
#   1 text tools session    code page 936, size rule; markup tags, hex frames; the session record;
#     files                 the file helpers that never wait
#   2 serial bridge demo    the devices, demonstration material
#   3 speech log            the virtual chip's voice (it plays the prompt tones of demo's catalogue);
#                           the work log's store, journal, export, save and reader
#   4 sim                   the virtual chip and the simulated bridge
#   5 core voice            the console's behaviour; the virtual chip's voice as a loadable module
#   6 ui                    the window
#   7 app say               the programs
set(level_protocol 0)
set(level_text 1)
set(level_tools 1)
set(level_session 1)
set(level_files 1)
set(level_serial 2)
set(level_bridge 2)
set(level_demo 2)
set(level_speech 3)
set(level_log 3)
set(level_sim 4)
set(level_core 5)
set(level_voice 5)
set(level_ui 6)
set(level_app 7)
set(level_say 7)
