// Force-included into Debian's GLU sources for the native test (test_glu_source.cpp): the
// GLU entry points get a src_ prefix, so the fetched source and the installed libGLU can
// live in one program and be called side by side.
#pragma once
#define gluNewQuadric src_gluNewQuadric
#define gluDeleteQuadric src_gluDeleteQuadric
#define gluQuadricCallback src_gluQuadricCallback
#define gluQuadricNormals src_gluQuadricNormals
#define gluQuadricTexture src_gluQuadricTexture
#define gluQuadricOrientation src_gluQuadricOrientation
#define gluQuadricDrawStyle src_gluQuadricDrawStyle
#define gluCylinder src_gluCylinder
#define gluDisk src_gluDisk
#define gluPartialDisk src_gluPartialDisk
#define gluSphere src_gluSphere
#define gluScaleImage src_gluScaleImage
#define gluBuild1DMipmapLevels src_gluBuild1DMipmapLevels
#define gluBuild1DMipmaps src_gluBuild1DMipmaps
#define gluBuild2DMipmapLevels src_gluBuild2DMipmapLevels
#define gluBuild2DMipmaps src_gluBuild2DMipmaps
#define gluBuild3DMipmapLevels src_gluBuild3DMipmapLevels
#define gluBuild3DMipmaps src_gluBuild3DMipmaps
