# Finds a JDK for the JNI host bridge on the desktop: its JNI headers (the engine compiles its
# JNI transport with them), javac (the host activity classes are compiled at build time) and
# libjvm (the bridge's test starts a Java VM in-process).
#
# Looks in $JAVA_HOME, else follows the javac on PATH to its JDK. Sets TOPPLE_JDK_FOUND,
# TOPPLE_JDK_HOME, TOPPLE_JAVAC, TOPPLE_JNI_INCLUDE_DIRS and TOPPLE_JVM_LIBRARY.

option(TOPPLE_JNI "Build the JNI host, its Java classes and its test when a JDK is found" ON)
set(TOPPLE_JDK_FOUND OFF)
set(_jdk "")
if(NOT TOPPLE_JNI)
  # Left out on purpose.
elseif(DEFINED ENV{JAVA_HOME} AND EXISTS "$ENV{JAVA_HOME}/include/jni.h")
  set(_jdk "$ENV{JAVA_HOME}")
else()
  find_program(_javac_on_path javac)
  if(_javac_on_path)
    file(REAL_PATH "${_javac_on_path}" _javac_real)
    get_filename_component(_bin "${_javac_real}" DIRECTORY)
    get_filename_component(_jdk "${_bin}" DIRECTORY)
  endif()
  unset(_javac_on_path CACHE)
endif()

if(TOPPLE_JNI AND _jdk AND EXISTS "${_jdk}/include/jni.h" AND EXISTS "${_jdk}/bin/javac")
  file(GLOB _md "${_jdk}/include/*/jni_md.h")
  find_library(TOPPLE_JVM_LIBRARY jvm PATHS "${_jdk}/lib/server" "${_jdk}/jre/lib/server"
               "${_jdk}/lib/amd64/server" NO_DEFAULT_PATH)
  if(_md AND TOPPLE_JVM_LIBRARY)
    list(GET _md 0 _md)
    get_filename_component(_md_dir "${_md}" DIRECTORY)
    set(TOPPLE_JDK_FOUND ON)
    set(TOPPLE_JDK_HOME "${_jdk}")
    set(TOPPLE_JAVAC "${_jdk}/bin/javac")
    set(TOPPLE_JNI_INCLUDE_DIRS "${_jdk}/include" "${_md_dir}")
  endif()
endif()

if(TOPPLE_JDK_FOUND)
  message(STATUS "JDK for the JNI host: ${TOPPLE_JDK_HOME}")
elseif(NOT TOPPLE_JNI)
  message(STATUS "TOPPLE_JNI is off: the JNI host and its test are not built")
else()
  message(STATUS "No JDK (javac, jni.h, libjvm) found: the JNI host and its test are not built "
                 "(install openjdk-17-jdk-headless or set JAVA_HOME)")
endif()
