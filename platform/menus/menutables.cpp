// The fourteen menus of the main menu bar and their submenus as constant tables (menutables.h),
// each submenu written before the menu that holds it, the menus in bar order.
#include "platform/menus/menutables.h"

namespace {

// Kestomar > Modules
const MenuEntry M0_entries[] = {
    {"__Modules______________________________", nullptr, -1, nullptr},
};
// MenuFill reads just the title of entry 0 here, as the caption; the items come from MODULEFILES
// at build time and carry MODULE_ITEM as their entry. The kind brings the modules in: as
// MENU_FIXED this would be a menu of one disabled line.
const MenuTable M0 = {"Modules", M0_entries, 1, MENU_MODULES};

// Kestomar
const MenuEntry M1_entries[] = {
    {"__Modules_______", nullptr, -1, nullptr},
    {"Modules", nullptr, -1, &M0},
    {"__Program_______", nullptr, -1, nullptr},
    {"Quit", "quit_app:", -1, nullptr},
};
// Quit has ID -1 and works through its selector, which MenuRunAction compares with "quit_app:", so
// another selector text would leave the item without effect. With 3 modules listed, they take
// actions 0 to 2 and Quit gets action 3; all later action indices move with the number of modules.
const MenuTable M1 = {"Kestomar", M1_entries, 4, MENU_FIXED};

// Files > Export
const MenuEntry M2_entries[] = {
    {"__File Format___________", nullptr, -1, nullptr},
    {".3D Export", "idm_export3d:", 40161, nullptr},
    {".3DS Export", "id_files_export3ds:", 238, nullptr},
    {".ASC Export", "id_files_exportasc:", 236, nullptr},
    {".PCB Export", "id_files_exportpcb:", 494, nullptr},
    {".X Export", "idm_exportx:", 588, nullptr},
    {".XML Export", "id_export_xml:", 649, nullptr},
    {".MESH Export", "id_export_mesh:", 673, nullptr},
    {".SCN Export", "idm_scn:", 689, nullptr},
    {".STL Export", "idm_exportstl:", 57008, nullptr},
    {".GLTF Export", "idm_exportgltf:", 15770, nullptr},
    {".FBX Export", "idm_exportfbx:", 15858, nullptr},
    {".PLY Export", "idm_exportply:", 16408, nullptr},
    {".OBJ Export", "idm_exportobj:", 524, nullptr},
    {".OBJ Textures", "idm_exportobj2:", 16498, nullptr},
    {"__Others________________", nullptr, -1, nullptr},
    {".ERL Export", "idm_exporterl:", 502, nullptr},
    {".TRI Export", "idm_exporttri:", 508, nullptr},
    {".SWF Export", "idm_exportswf:", 510, nullptr},
    {".MAP Export", "idm_exporttxt:", 532, nullptr},
    {".AGAM Export", "idm_exportaga:", 15565, nullptr},
    {".PLY Point Cloud", "idm_exportplypc:", 16409, nullptr},
};
// The count must match the entries. MenuFill trusts it, so a smaller number drops items from the
// end and a larger one reads past the array. Here 22 is 2 captions and 20 commands. ".PLY Export"
// and ".PLY Point Cloud" have neighbouring IDs, 16408 and 16409, but stand in different sections.
const MenuTable M2 = {"Export", M2_entries, 22, MENU_FIXED};

// Files > Images
const MenuEntry M3_entries[] = {
    {"__Screen___________________________", nullptr, -1, nullptr},
    {".PNG RayCast", "idm_raycast:", 565, nullptr},
    {".PNG Normals", "idm_pngnormals:", 575, nullptr},
    {".PNG Zbuffer", "idm_zbuffer:", 574, nullptr},
    {".PNG Mapping", "idm_pngmapping:", 578, nullptr},
    {".PNG Colors", "idm_pngcolors:", 579, nullptr},
    {".PNG 3D Bicolored (green)", "idm_raycast3d2:", 633, nullptr},
    {".PNG 3D Bicolored (blue)", "idm_raycast_3db2:", 634, nullptr},
};
// The order on screen is independent of the IDs: ".PNG Normals" (575) stands before ".PNG Zbuffer"
// (574). This works because each action keeps a pointer to its own entry and takes the ID from
// there.
const MenuTable M3 = {"Images", M3_entries, 8, MENU_FIXED};

// Files > Inside Files
const MenuEntry M4_entries[] = {
    {"__Inside Files_________________________", nullptr, -1, nullptr},
    {"Add/Remove Data Files", "idm_insidefiles:", 57202, nullptr},
    {"Clear Data Files List", "idm_insidefilesclear:", 16014, nullptr},
    {"Load All Data Files From Script", "idm_insidefilesloadall:", 16015, nullptr},
};
// The last two commands are neighbours, 16014 and 16015, but the first is 57202, so the group
// cannot be tested in do_ID as one range.
const MenuTable M4 = {"Inside Files", M4_entries, 4, MENU_FIXED};

// Files > Recent Files
const MenuEntry M5_entries[] = {
    {"__ten last recent files______________________________", nullptr, -1, nullptr},
    {nullptr, "id_file1:", 1464, nullptr},
    {nullptr, "id_file2:", 1465, nullptr},
    {nullptr, "id_file3:", 1466, nullptr},
    {nullptr, "id_file4:", 1467, nullptr},
    {nullptr, "id_file5:", 1468, nullptr},
    {nullptr, "id_file6:", 1469, nullptr},
    {nullptr, "id_file7:", 1470, nullptr},
    {nullptr, "id_file8:", 1471, nullptr},
    {nullptr, "id_file9:", 1472, nullptr},
    {nullptr, "id_file10:", 1473, nullptr},
};
// The null titles are not read: for this kind MenuFill takes the text of entry k from
// RECENTFILES[k - 1] and skips empty slots. The IDs must stay in slot order, 1463 + k: with slot 3
// empty, the file in slot 4 still posts 1467. The 11 entries are the caption and
// RECENT_FILE_TITLES slots. As MENU_FIXED the null titles would be handed to the toolkit as item
// texts.
const MenuTable M5 = {"Recent Files", M5_entries, 11, MENU_RECENT_FILES};

// Files
const MenuEntry M6_entries[] = {
    {"__Z.O.R.__________________", nullptr, -1, nullptr},
    {"New...", "idm_new:", 40084, nullptr},
    {"Load", "idm_load:", 40003, nullptr},
    {"Save", "idm_save:", 40004, nullptr},
    {"__Exporter_______________", nullptr, -1, nullptr},
    {"Export", nullptr, -1, &M2},
    {"__Screenshots___________", nullptr, -1, nullptr},
    {"Images", nullptr, -1, &M3},
    {"__Export VIDEO__________", nullptr, -1, nullptr},
    {".MOVIE Rendering", "idm_movierender:", 612, nullptr},
    {"Generate .MOVIE", "idm_generatemovie:", 57208, nullptr},
    {"__Importer_______________", nullptr, -1, nullptr},
    {"Import", "idm_import3d:", 40121, nullptr},
    {"Import Multiple", "idm_importmultipleobj:", 16325, nullptr},
    {"__Inside .ZOR____________", nullptr, -1, nullptr},
    {"Inside Files", nullptr, -1, &M4},
    {"__Recents_______________", nullptr, -1, nullptr},
    {"Recent Files", nullptr, -1, &M5},
};
// Submenus are numbered where they stand. With m modules listed, New... is action m + 1, Export
// takes m + 4 to m + 23 and Images m + 24 to m + 30. Recent Files comes last, so its varying
// number of items moves the actions of the following menus but none within this one.
const MenuTable M6 = {"Files", M6_entries, 18, MENU_FIXED};

// Edition > Select World
const MenuEntry M7_entries[] = {
    {"__Select__________", nullptr, -1, nullptr},
    {"by Name", "idm_selectbyname:", 470, nullptr},
    {"Exterior", "id_edit_worldexterior:", 639, nullptr},
    {"Interior", "id_edit_worldinterior:", 640, nullptr},
    {"by Texture", "idm_seltex:", 46016, nullptr},
};
// "by Name" and "by Texture" appear in Select Added too, with other IDs: 470 and 46016 here, 602
// and 46018 there. The submenu's title in the path tells them apart.
const MenuTable M7 = {"Select World", M7_entries, 5, MENU_FIXED};

// Edition > Select Added
const MenuEntry M8_entries[] = {
    {"__Select________________", nullptr, -1, nullptr},
    {"by Name", "idm_selectbynameadded:", 602, nullptr},
    {"by Name(strict)", "idm_selectbynameaddedstrict:", 15578, nullptr},
    {"by Script", "id_edit_selectaddedbyscript:", 509, nullptr},
    {"by Script less", "id_edit_addedbyscriptless:", 641, nullptr},
    {"without Script", "id_edit_addedwithoutscript:", 646, nullptr},
    {"by Texture", "idm_seltexadded:", 46018, nullptr},
    {"by Morphing", "idm_selectmorphs:", 15009, nullptr},
};
// Path lookup compares whole titles, so "by Name" finds 602 and does not match "by Name(strict)",
// 15578, though one begins with the other. The same holds for "by Script" (509) and "by Script
// less" (641).
const MenuTable M8 = {"Select Added", M8_entries, 8, MENU_FIXED};

// Edition
const MenuEntry M9_entries[] = {
    {"__Select World____________________", nullptr, -1, nullptr},
    {"All World", "id_edit_selectallworld:", 516, nullptr},
    {"Select World", nullptr, -1, &M7},
    {"__Select Added___________________", nullptr, -1, nullptr},
    {"All Added", "id_edit_selectalladded:", 515, nullptr},
    {"Select Added", nullptr, -1, &M8},
    {"__Impostors_______________________", nullptr, -1, nullptr},
    {"Relative Impostors", "id_edit_selectimpostors:", 57215, nullptr},
    {"Select Base from Impostor", "id_edit_selectbaseimpostor:", 15579, nullptr},
    {"__Referents______________________", nullptr, -1, nullptr},
    {"Impostors Referents", "id_edit_select_baseimp1:", 15007, nullptr},
    {"Morph Impostors Referents", "id_edit_select_baseimp2:", 15008, nullptr},
    {"__LOD____________________________", nullptr, -1, nullptr},
    {"Added with LOD", "idm_select_lods:", 16049, nullptr},
    {"Referents with LOD", "idm_select_ref_lods:", 16050, nullptr},
    {"__Misc____________________________", nullptr, -1, nullptr},
    {"Invert Selection", "idm_invertselection:", 628, nullptr},
    {"__Various_________________________", nullptr, -1, nullptr},
    {"Set Base Name", "id_edit_setbasename:", 15011, nullptr},
};
// The words "Select World" stand in a caption and in a submenu title. MenuByPathFrom looks just at
// items that have a submenu, so "Edition>Select World>Exterior" passes over the caption and
// reaches 639. The 19 entries are 7 captions, 10 commands and 2 submenus.
const MenuTable M9 = {"Edition", M9_entries, 19, MENU_FIXED};

// Viewing
const MenuEntry M10_entries[] = {
    {"__Toggles________________", nullptr, -1, nullptr},
    {"Don't Draw above", "idm_donta:", 569, nullptr},
    {"Don't Draw behind", "idm_dontb:", 570, nullptr},
    {"Draw All", "idm_drawall:", 571, nullptr},
    {"__Camera_________________", nullptr, -1, nullptr},
    {"Fit Object", "id_view_fitobject:", 587, nullptr},
    {"Fit Scene", "idm_fitscene:", 615, nullptr},
    {"__Rendering______________", nullptr, -1, nullptr},
    {"Wireframe", "id_view_wireframe:", 604, nullptr},
    {"Solid", "id_view_solid:", 603, nullptr},
    {"__Options________________", nullptr, -1, nullptr},
    {"Details", "id_view_details:", 57017, nullptr},
};
// By position, which starts at 0 and counts captions, "Viewing>#8" is Wireframe, while
// "Viewing>#7" is the Rendering caption and gives -1. Wireframe stands before Solid although its
// ID is the higher one, 604 against 603.
const MenuTable M10 = {"Viewing", M10_entries, 12, MENU_FIXED};

// Scripting > Written Script Templates
const MenuEntry M11_entries[] = {
    {"__Written Script Templates________________", nullptr, -1, nullptr},
    {"FPS auto script", "idm_written1:", 15101, nullptr},
    {"FPS with VR auto script", "idm_written6:", 15106, nullptr},
    {"FPS with networking auto script", "idm_written7:", 15107, nullptr},
    {"Open World auto script", "idm_written8:", 15108, nullptr},
    {"ShaderToy style auto script", "idm_written3:", 15103, nullptr},
    {"Alpha-Beta auto script", "idm_written4:", 15104, nullptr},
    {"Simple Physic auto script", "idm_written2:", 15102, nullptr},
    {"__Class Written Script Templates_________", nullptr, -1, nullptr},
    {"Additionnals class auto script", "idm_written9:", 16367, nullptr},
    {"Network class auto script", "idm_written11:", 16423, nullptr},
    {"Dialog Load/Save class auto script", "idm_written10:", 16368, nullptr},
    {"__Special Written Script Templates________", nullptr, -1, nullptr},
    {"Module auto script", "idm_written5:", 15105, nullptr},
};
// For the selectors idm_written1 to idm_written8 the ID is 15100 plus the number, so idm_written6
// is 15106. The pattern stops there: 9, 10 and 11 are 16367, 16368 and 16423. The rows are not in
// number order, so an ID has to be read from its row and not counted.
const MenuTable M11 = {"Written Script Templates", M11_entries, 14, MENU_FIXED};

// Scripting
const MenuEntry M12_entries[] = {
    {"__Generation Scripts________________", nullptr, -1, nullptr},
    {"Edit", "idm_editscript:", 40002, nullptr},
    {"__Scene info________________________", nullptr, -1, nullptr},
    {"Comment", "idm_comment:", 451, nullptr},
    {"__Scene Script______________________", nullptr, -1, nullptr},
    {"Edit", "idm_script_anim:", 453, nullptr},
    {"Compile", "idm_script_compile:", 616, nullptr},
    {"Debug", "idm_debug:", 601, nullptr},
    {"Parameters", "idm_parameters:", 541, nullptr},
    {"__Base Scripts______________________", nullptr, -1, nullptr},
    {"Written Script Templates", nullptr, -1, &M11},
    {"__Shaders___________________________", nullptr, -1, nullptr},
    {"Edit Shaders", "idm_shaders:", 705, nullptr},
    {"Create a Shader", "idm_shadersnew:", 15850, nullptr},
    {"__Artish Mesh Scripts_______________", nullptr, -1, nullptr},
    {"Config", "id_script_config:", 492, nullptr},
    {"__Misc______________________________", nullptr, -1, nullptr},
    {"General View", "idm_generalview:", 523, nullptr},
    {"__Log_______________________________", nullptr, -1, nullptr},
    {"General Information File", "idm_logtxt:", 15841, nullptr},
    {"All Include Files Informations", "idm_logfilestxt:", 16492, nullptr},
    {"__Prepare___________________________", nullptr, -1, nullptr},
    {"Copy All Files to Release", "idm_logfilescopy:", 16493, nullptr},
};
// Two items are titled "Edit". MenuItemByPathFrom returns the first, so "Scripting>Edit" leads to
// ID 40002; the second, 453, is reached by position as "Scripting>#5". An entry inserted above it
// changes that position.
const MenuTable M12 = {"Scripting", M12_entries, 23, MENU_FIXED};

// Textures > Pack Textures to JPEG2000
const MenuEntry M13_entries[] = {
    {"__Jpeg 2000________________", nullptr, -1, nullptr},
    {"Pack Textures to 25%", "idm_packtextures4:", 16677, nullptr},
    {"Pack Textures to 20%", "idm_packtextures0:", 57027, nullptr},
    {"Pack Textures to 15%", "idm_packtextures3:", 16622, nullptr},
    {"Pack Textures to 10%", "idm_packtextures:", 57002, nullptr},
    {"Pack Textures to 7%", "idm_packtextures1:", 57023, nullptr},
    {"Pack Textures to 5%", "idm_packtextures2:", 57022, nullptr},
};
// The rows go down from 25% to 5%, but the digits in the selectors do not follow: they read 4, 0,
// 3, none, 1, 2. Title and ID have to be moved together when a row changes place.
const MenuTable M13 = {"Pack Textures to JPEG2000", M13_entries, 7, MENU_FIXED};

// Textures > Pack Textures > Pack to Resolution
const MenuEntry M14_entries[] = {
    {"__Resolutions_______________", nullptr, -1, nullptr},
    {"Pack to 4096x4096", "idm_pack4096x4096:", 15791, nullptr},
    {"Pack to 2048x2048", "idm_pack2048x2048:", 15792, nullptr},
    {"Pack to 1024x1024", "idm_pack1024x1024:", 57123, nullptr},
    {"Pack to 512x512", "idm_pack512x512:", 57120, nullptr},
    {"Pack to 256x256", "idm_pack256x256:", 57121, nullptr},
    {"Pack to 128x128", "idm_pack128x128:", 57122, nullptr},
};
// The IDs do not follow the sizes: 1024 is 57123, 512 is 57120, 256 is 57121 and 128 is 57122. The
// two largest sizes lie in another range, 15791 and 15792.
const MenuTable M14 = {"Pack to Resolution", M14_entries, 7, MENU_FIXED};

// Textures > Pack Textures > Pack to Resolution Selection
const MenuEntry M15_entries[] = {
    {"__Selected Object Textures__", nullptr, -1, nullptr},
    {"Pack to 4096x4096", "idm_selectedpack4096x4096:", 15824, nullptr},
    {"Pack to 2048x2048", "idm_selectedpack2048x2048:", 15825, nullptr},
    {"Pack to 1024x1024", "idm_selectedpack1024x1024:", 15826, nullptr},
    {"Pack to 512x512", "idm_selectedpack512x512:", 15827, nullptr},
};
// The titles equal the first four commands of Pack to Resolution, but the IDs differ: 1024 is
// 15826 here and 57123 there. In a path the parent's title separates them, so the two parents need
// distinct titles.
const MenuTable M15 = {"Pack to Resolution Selection", M15_entries, 5, MENU_FIXED};

// Textures > Pack Textures > Pack Half by Dimension
const MenuEntry M16_entries[] = {
    {"__Scale Dimensions____________", nullptr, -1, nullptr},
    {"Pack Half-size > 4096", "idm_packscalediv2above4096:", 15793, nullptr},
    {"Pack Half-size > 2048", "idm_packscalediv2above2048:", 15794, nullptr},
    {"Pack Half-size > 1024", "idm_packscalediv2above1024:", 15795, nullptr},
    {"Pack Half-size > 512", "idm_packscalediv2above512:", 15796, nullptr},
    {"Pack Half-size > 256", "idm_packscalediv2above256:", 16672, nullptr},
    {"Pack Half-size for All", "idm_packscalediv2aboveall:", 16670, nullptr},
};
// MenuPathOf cuts its text at each '>', so a text path names these items by position: a last part
// "#1" is 15793 and "#5" is 16672. A caller that passes a ready vector of titles can use the full
// title.
const MenuTable M16 = {"Pack Half by Dimension", M16_entries, 7, MENU_FIXED};

// Textures > Pack Textures > Pack to Three-Quarter
const MenuEntry M17_entries[] = {
    {"__Scale Dimensions Quarter____________", nullptr, -1, nullptr},
    {"Pack Three-Quarter-size > 512", "idm_packscaledivqaboveall512:", 16673, nullptr},
    {"Pack Three-Quarter-size for All", "idm_packscaledivqaboveall:", 16671, nullptr},
};
// The IDs interleave with those of the half-size menu: 16670 and 16672 belong there, 16671 and
// 16673 here. The lower one, 16671, is the "for All" row, which stands last.
const MenuTable M17 = {"Pack to Three-Quarter", M17_entries, 3, MENU_FIXED};

// Textures > Pack Textures
const MenuEntry M18_entries[] = {
    {"__Pack Textures__", nullptr, -1, nullptr},
    {"Pack to Resolution", nullptr, -1, &M14},
    {"Pack to Resolution Selection", nullptr, -1, &M15},
    {"Pack Half by Dimension", nullptr, -1, &M16},
    {"Pack to Three-Quarter", nullptr, -1, &M17},
};
// The caption adds a disabled item and no action. The four children are filled in this order and
// bring 6, 4, 6 and 2 commands, so this menu takes 18 consecutive action indices.
const MenuTable M18 = {"Pack Textures", M18_entries, 5, MENU_FIXED};

// Textures > Generate Bump Maps
const MenuEntry M19_entries[] = {
    {"__Bump Mapping____", nullptr, -1, nullptr},
    {"Normal Relief", "idm_genbumtextures:", 57200, nullptr},
    {"Low Relief", "idm_genbumtextureslow:", 15321, nullptr},
    {"Mini Relief", "idm_genbumtexturesverylow:", 15322, nullptr},
};
// Low Relief and Mini Relief are neighbours, 15321 and 15322, while Normal Relief is 57200, so the
// first row needs a test of its own.
const MenuTable M19 = {"Generate Bump Maps", M19_entries, 4, MENU_FIXED};

// Textures > Finetune Textures
const MenuEntry M20_entries[] = {
    {"__Finetune_________________", nullptr, -1, nullptr},
    {"from Actual Daylight", "idm_finetunetex1:", 15817, nullptr},
    {"from Backup Colors", "idm_finetunetex2:", 15818, nullptr},
};
// The kinds field is left out in these entries and is therefore zero. MenuFill skips an entry just
// when kinds is non-zero and shares no bit with the kind asked for, so every entry written this
// way is shown.
const MenuTable M20 = {"Finetune Textures", M20_entries, 3, MENU_FIXED};

// Textures > Upscale Textures
const MenuEntry M21_entries[] = {
    {"__Upscale 2x_____________________________", nullptr, -1, nullptr},
    {"Textures Only <= 256x256", "idm_textures_up2x:", 16056, nullptr},
    {"Bumps Only <= 256x256", "idm_bumps_up2x:", 16057, nullptr},
    {"Textures and Bumps <= 256x256", "idm_texturesbumps_up2x:", 16058, nullptr},
    {"Textures Only <= 512x512", "idm_textures_up2x512:", 16059, nullptr},
    {"Bumps Only <= 512x512", "idm_bumps_up2x512:", 16060, nullptr},
    {"Textures and Bumps <= 512x512", "idm_texturesbumps_up2x512:", 16061, nullptr},
};
// Two blocks of three in the same order: textures, bumps, both. Each 512 row has the ID of its 256
// row plus 3: "Bumps Only" is 16057 and 16060.
const MenuTable M21 = {"Upscale Textures", M21_entries, 7, MENU_FIXED};

// Textures
const MenuEntry M22_entries[] = {
    {"__Import_______________________________________", nullptr, -1, nullptr},
    {"Load Texture", "idm_texturecharger:", 40082, nullptr},
    {"Load Bumpmap", "idm_bumpcharger:", 40118, nullptr},
    {"__Textures____________________________________", nullptr, -1, nullptr},
    {"Texture Modifier", "idm_visionner:", 40083, nullptr},
    {"Full Texture Gallery", "idm_gallery:", 16567, nullptr},
    {"__Huge JPEG2000___________________________", nullptr, -1, nullptr},
    {"Pack Textures to JPEG2000", nullptr, -1, &M13},
    {"Pack Textures to PNG", "idm_packtexturespng:", 57277, nullptr},
    {"__Texture Functions__________________________", nullptr, -1, nullptr},
    {"Pack Textures to single", "idm_packtexturestosingle:", 57012, nullptr},
    {"Pack Textures", nullptr, -1, &M18},
    {"Suppress Unused Textures", "idm_texunused:", 57285, nullptr},
    {"Reorder Textures", "idm_texreordering:", 15010, nullptr},
    {"__Bump Functions_____________________________", nullptr, -1, nullptr},
    {"Generate Bump Maps", nullptr, -1, &M19},
    {"Suppress Bump Maps", "idm_erasebumtextures:", 57016, nullptr},
    {"Merge-Compile Bump Maps", "idm_compilebumps:", 16621, nullptr},
    {"__Env Functions______________________________", nullptr, -1, nullptr},
    {"Load Probe Textures", "idm_loadprobeimage:", 15727, nullptr},
    {"Load Probe Texture As Cylindrical", "idm_loadprobeimagecyl:", 16076, nullptr},
    {"__Textures Lights Functions__________________", nullptr, -1, nullptr},
    {"Finetune Textures", nullptr, -1, &M20},
    {"__Textures Upscale___________________________", nullptr, -1, nullptr},
    {"Upscale Textures", nullptr, -1, &M21},
    {"__Procedural__________________________________", nullptr, -1, nullptr},
    {"Create Procedural Texture Mapping", "idm_createtextureprocedural:", 16410, nullptr},
    {"__Normal Maps________________________________", nullptr, -1, nullptr},
    {"Extend Scene to Separate Normal Maps", "idm_convert_normalmaps:", 16234, nullptr},
    {"__Misc________________________________________", nullptr, -1, nullptr},
    {"Clear Texture Cache Directory...", "idm_clearcache:", 16777, nullptr},
};
// The 31 entries are 11 captions, 15 commands and 5 submenus. "Pack Textures" is a submenu, while
// "Pack Textures to single" and "Pack Textures to PNG" are commands. An item lookup passes over
// submenus and compares whole titles, so "Textures>Pack Textures" gives -1.
const MenuTable M22 = {"Textures", M22_entries, 31, MENU_FIXED};

// Lighting > Load Colors
const MenuEntry M23_entries[] = {
    {"__Load Color Preset__", nullptr, -1, nullptr},
    {"Color Preset 1", "idm_loadpreset1:", 16100, nullptr},
    {"Color Preset 2", "idm_loadpreset2:", 16101, nullptr},
    {"Color Preset 3", "idm_loadpreset3:", 16102, nullptr},
    {"Color Preset 4", "idm_loadpreset4:", 16103, nullptr},
};
// Preset n is 16099 + n, so preset 3 is 16102. Save Colors has the same item titles, so once an
// item is chosen it is the ID in do_ID that tells loading from saving.
const MenuTable M23 = {"Load Colors", M23_entries, 5, MENU_FIXED};

// Lighting > Save Colors
const MenuEntry M24_entries[] = {
    {"__Save Color Preset__", nullptr, -1, nullptr},
    {"Color Preset 1", "idm_savepreset1:", 16104, nullptr},
    {"Color Preset 2", "idm_savepreset2:", 16105, nullptr},
    {"Color Preset 3", "idm_savepreset3:", 16106, nullptr},
    {"Color Preset 4", "idm_savepreset4:", 16107, nullptr},
};
// Each ID is the Load Colors ID of the same preset plus 4: preset 3 is 16102 to load and 16106 to
// save. The two runs touch, so a fifth load preset could not take the next number, 16104.
const MenuTable M24 = {"Save Colors", M24_entries, 5, MENU_FIXED};

// Lighting
const MenuEntry M25_entries[] = {
    {"__Colors______________________", nullptr, -1, nullptr},
    {"Ambient", "idm_ambient:", 40171, nullptr},
    {"Interior Ambient", "id_lighting_ambientinterior:", 647, nullptr},
    {"__Default______________________", nullptr, -1, nullptr},
    {"Light Color", "idm_lightcolor:", 40178, nullptr},
    {"__Directionnal light___________", nullptr, -1, nullptr},
    {"Day Light Color", "idm_daylight:", 40207, nullptr},
    {"Set Day Light Vector", "idm_dlv:", 40228, nullptr},
    {"Set Day Light Fall Off", "idm_daylightfalloff:", 15587, nullptr},
    {"__Daylight Vector_____________", nullptr, -1, nullptr},
    {"Backup Vector", "idm_backupdaylightvector:", 319, nullptr},
    {"Restore Vector", "idm_restoredaylightvector:", 320, nullptr},
    {"Replace Camera Vector", "idm_placecamera:", 322, nullptr},
    {"__Colors state________________", nullptr, -1, nullptr},
    {"Backup Colors", "idm_backupcolors:", 15811, nullptr},
    {"Restore Colors", "idm_restorecolors:", 15812, nullptr},
    {"__Colors Presets______________", nullptr, -1, nullptr},
    {"Color Default", "idm_colordefault:", 16375, nullptr},
    {"Color at Loading", "idm_colorload:", 16376, nullptr},
    {"Load Colors", nullptr, -1, &M23},
    {"Save Colors", nullptr, -1, &M24},
};
// The three Daylight Vector commands are 319, 320 and 322; 321 is not among them, so a range test
// would take in a foreign ID. The two preset submenus come last and add 4 actions each after the
// 13 commands of this menu.
const MenuTable M25 = {"Lighting", M25_entries, 21, MENU_FIXED};

// Bank & Replicates > Get from Selected
const MenuEntry M26_entries[] = {
    {"__Selected________________________", nullptr, -1, nullptr},
    {"Get Object 1 from Selected", "idm_getobject1:", 254, nullptr},
    {"Get Object 2 from Selected", "idm_getobject2:", 258, nullptr},
    {"Get Object 3 from Selected", "idm_getobject3:", 259, nullptr},
    {"Get Object 4 from Selected", "idm_getobject4:", 260, nullptr},
};
// Object 1 is 254 but object 2 is 258, so the object number cannot be had by subtracting a base:
// 258 - 254 gives 4, not 1. Objects 2 to 4 do run on, 258 to 260.
const MenuTable M26 = {"Get from Selected", M26_entries, 5, MENU_FIXED};

// Bank & Replicates > Get from Replicate
const MenuEntry M27_entries[] = {
    {"__Replicate________________________", nullptr, -1, nullptr},
    {"Get Object 1 from Replicate", "id_getobj1_from_replicate:", 15600, nullptr},
    {"Get Object 2 from Replicate", "id_getobj2_from_replicate:", 15601, nullptr},
    {"Get Object 3 from Replicate", "id_getobj3_from_replicate:", 15602, nullptr},
    {"Get Object 4 from Replicate", "id_getobj4_from_replicate:", 15603, nullptr},
};
// Here the number follows from the ID: object n is 15599 + n, so 15602 is object 3. That formula
// does not carry over to Get from Selected, whose first ID stands apart.
const MenuTable M27 = {"Get from Replicate", M27_entries, 5, MENU_FIXED};

// Bank & Replicates > Get from LOD
const MenuEntry M28_entries[] = {
    {"__Get from LOD_______________", nullptr, -1, nullptr},
    {"Get Object 1 from L.O.D.", "idm_getobjectlod1:", 15878, nullptr},
    {"Get Object 2 from L.O.D.", "idm_getobjectlod2:", 15879, nullptr},
    {"Get Object 3 from L.O.D.", "idm_getobjectlod3:", 15880, nullptr},
    {"Get Object 4 from L.O.D.", "idm_getobjectlod4:", 15881, nullptr},
};
// Object n is 15877 + n. The number 15877 itself is "With Circle 16" in Create Shaped > Basic, so
// a range test has to begin at 15878.
const MenuTable M28 = {"Get from LOD", M28_entries, 5, MENU_FIXED};

// Bank & Replicates > Set Replicate
const MenuEntry M29_entries[] = {
    {"__Replicate_____________________", nullptr, -1, nullptr},
    {"Set Object 1 to Replicate", "id_setobj1_to_replicate:", 15610, nullptr},
    {"Set Object 2 to Replicate", "id_setobj2_to_replicate:", 15611, nullptr},
    {"Set Object 3 to Replicate", "id_setobj3_to_replicate:", 15612, nullptr},
    {"Set Object 4 to Replicate", "id_setobj4_to_replicate:", 15613, nullptr},
};
// Object n is 15609 + n, 10 above the matching Get from Replicate ID: object 2 is 15611 here and
// 15601 there. 15609 itself is the fourth bank of Create Vertical Impostors.
const MenuTable M29 = {"Set Replicate", M29_entries, 5, MENU_FIXED};

// Bank & Replicates
const MenuEntry M30_entries[] = {
    {"__Preview________________", nullptr, -1, nullptr},
    {"View Replicates", "idm_viewreplicates:", 15845, nullptr},
    {"View Bank Objects", "idm_viewbankobjects:", 15846, nullptr},
    {"__Bank Selected_________", nullptr, -1, nullptr},
    {"Get from Selected", nullptr, -1, &M26},
    {"Get from Replicate", nullptr, -1, &M27},
    {"Get from LOD", nullptr, -1, &M28},
    {"Set Replicate", nullptr, -1, &M29},
};
// The two View commands are met first and so get lower action indices than the submenus. With 4
// commands in each of the four submenus, this menu adds 18 actions.
const MenuTable M30 = {"Bank & Replicates", M30_entries, 8, MENU_FIXED};

// World Objects > Create Grid
const MenuEntry M31_entries[] = {
    {"__Bank______________", nullptr, -1, nullptr},
    {"From Bank1", "id_creategrid1:", 680, nullptr},
    {"From Bank2", "id_creategrid2:", 681, nullptr},
    {"From Bank3", "id_creategrid3:", 682, nullptr},
    {"From Bank4", "id_creategrid4:", 683, nullptr},
    {"_____________________", nullptr, -1, nullptr},
    {"From Selected", "id_creategrids:", 16343, nullptr},
};
// The row of underscores has neither selector nor submenu, so it becomes a disabled item like a
// caption and serves as a divider. It still takes a position: From Selected is "#6", not "#5".
const MenuTable M31 = {"Create Grid", M31_entries, 7, MENU_FIXED};

// World Objects > Create Shaped > Basic
const MenuEntry M32_entries[] = {
    {"__Sections__________", nullptr, -1, nullptr},
    {"With Line", "idm_createshapedfig1:", 15873, nullptr},
    {"With Triangle", "idm_createshapedfig2:", 15874, nullptr},
    {"With Quad", "idm_createshapedfig3:", 15875, nullptr},
    {"With Circle 8", "idm_createshapedfig4:", 15876, nullptr},
    {"With Circle 16", "idm_createshapedfig5:", 15877, nullptr},
};
// The ID is 15872 plus the digit in the selector, so "With Quad", digit 3, is 15875. 15872 itself
// is the fourth bank of the Sampled menu.
const MenuTable M32 = {"Basic", M32_entries, 6, MENU_FIXED};

// World Objects > Create Shaped > Shape
const MenuEntry M33_entries[] = {
    {"__Bank______________", nullptr, -1, nullptr},
    {"From Bank1", "idm_createshaped1:", 534, nullptr},
    {"From Bank2", "idm_createshaped2:", 535, nullptr},
    {"From Bank3", "idm_createshaped3:", 536, nullptr},
    {"From Bank4", "idm_createshaped4:", 537, nullptr},
    {"From Selected", "idm_createshapeds:", 16344, nullptr},
};
// Bank n is 533 + n. No divider stands before From Selected here, so it is "#5", while the same
// title in Create Grid is "#6". Its ID, 16344, follows the 16343 used there.
const MenuTable M33 = {"Shape", M33_entries, 6, MENU_FIXED};

// World Objects > Create Shaped > Sampled
const MenuEntry M34_entries[] = {
    {"__Sampled___________", nullptr, -1, nullptr},
    {"From Bank1", "idm_createshapedsample1:", 15869, nullptr},
    {"From Bank2", "idm_createshapedsample2:", 15870, nullptr},
    {"From Bank3", "idm_createshapedsample3:", 15871, nullptr},
    {"From Bank4", "idm_createshapedsample4:", 15872, nullptr},
    {"From Selected", "idm_createshapedsamples:", 16345, nullptr},
};
// The titles are those of the Shape menu with other IDs: From Bank2 is 535 there and 15870 here,
// bank n being 15868 + n. The title alone does not identify the command; the path does.
const MenuTable M34 = {"Sampled", M34_entries, 6, MENU_FIXED};

// World Objects > Create Shaped
const MenuEntry M35_entries[] = {
    {"__Shapes__", nullptr, -1, nullptr},
    {"Basic", nullptr, -1, &M32},
    {"Shape", nullptr, -1, &M33},
    {"Sampled", nullptr, -1, &M34},
};
// The children bring 5 actions each in the order Basic, Shape, Sampled. Their IDs do not follow
// that order: Sampled has 15869 to 15872 and Basic 15873 to 15877.
const MenuTable M35 = {"Create Shaped", M35_entries, 4, MENU_FIXED};

// World Objects > Create Fractalized
const MenuEntry M36_entries[] = {
    {"__Bank______________", nullptr, -1, nullptr},
    {"From Bank1", "id_createfractalized_bank1:", 692, nullptr},
    {"From Bank2", "id_createfractalized_bank2:", 693, nullptr},
    {"From Bank3", "id_createfractalized_bank3:", 694, nullptr},
    {"From Bank4", "id_createfractalized_bank4:", 695, nullptr},
    {"_____________________", nullptr, -1, nullptr},
    {"From Selected", "id_createfractalized_banks:", 16346, nullptr},
};
// Bank n is 691 + n, so From Bank4 is 695. From Selected, 16346, lies outside that run and needs a
// case of its own.
const MenuTable M36 = {"Create Fractalized", M36_entries, 7, MENU_FIXED};

// World Objects > Create Populated
const MenuEntry M37_entries[] = {
    {"__Bank______________", nullptr, -1, nullptr},
    {"From Bank1", "id_createpopulated_bank1:", 57101, nullptr},
    {"From Bank2", "id_createpopulated_bank2:", 57102, nullptr},
    {"From Bank3", "id_createpopulated_bank3:", 57103, nullptr},
    {"From Bank4", "id_createpopulated_bank4:", 57104, nullptr},
    {"_____________________", nullptr, -1, nullptr},
    {"From Selected", "id_createpopulated_banks:", 16347, nullptr},
};
// Bank n is 57100 + n. From Selected, 16347, ends a run that goes through five menus: 16343 in
// Create Grid, 16344 in Shape, 16345 in Sampled and 16346 in Create Fractalized.
const MenuTable M37 = {"Create Populated", M37_entries, 7, MENU_FIXED};

// World Objects > Create Impostors
const MenuEntry M38_entries[] = {
    {"__Bank____________", nullptr, -1, nullptr},
    {"From Bank1", "idm_impostorsbank1:", 57161, nullptr},
    {"From Bank2", "idm_impostorsbank2:", 57162, nullptr},
    {"From Bank3", "idm_impostorsbank3:", 57163, nullptr},
    {"From Bank4", "idm_impostorsbank4:", 57164, nullptr},
};
// Bank n is 57160 + n. There is no From Selected row here and so no divider either, which makes 5
// entries against the 7 of Create Populated.
const MenuTable M38 = {"Create Impostors", M38_entries, 5, MENU_FIXED};

// World Objects > Create Vertical Impostors
const MenuEntry M39_entries[] = {
    {"__Bank____________", nullptr, -1, nullptr},
    {"From Bank1", "idm_verticalimpostorsbank1:", 15606, nullptr},
    {"From Bank2", "idm_verticalimpostorsbank2:", 15607, nullptr},
    {"From Bank3", "idm_verticalimpostorsbank3:", 15608, nullptr},
    {"From Bank4", "idm_verticalimpostorsbank4:", 15609, nullptr},
};
// Bank n is 15605 + n, ending at 15609. The next ID, 15610, is "Set Object 1 to Replicate" in
// another menu, so a further bank could not continue the run.
const MenuTable M39 = {"Create Vertical Impostors", M39_entries, 5, MENU_FIXED};

// World Objects > Create Vertical Single Impostors
const MenuEntry M40_entries[] = {
    {"__Bank____________", nullptr, -1, nullptr},
    {"From Bank1", "idm_verticalsingleimpostorsbank1:", 15616, nullptr},
    {"From Bank2", "idm_verticalsingleimpostorsbank2:", 15617, nullptr},
    {"From Bank3", "idm_verticalsingleimpostorsbank3:", 15618, nullptr},
    {"From Bank4", "idm_verticalsingleimpostorsbank4:", 15619, nullptr},
};
// Bank n is 15615 + n, 10 above the Create Vertical Impostors ID of the same bank: bank 3 is 15608
// there and 15618 here.
const MenuTable M40 = {"Create Vertical Single Impostors", M40_entries, 5, MENU_FIXED};

// World Objects > Replace Object Index
const MenuEntry M41_entries[] = {
    {"__Exchange_________________________________", nullptr, -1, nullptr},
    {"Exchange World Object Index", "idm_xchgwo:", 57278, nullptr},
    {"__Change___________________________________", nullptr, -1, nullptr},
    {"Change World Object Index to First", "idm_moveworldtofirst:", 382, nullptr},
    {"Change World Object Index to Last", "idm_moveworldtolast:", 383, nullptr},
    {"Change World Object Index to Number", "idm_moveworldtonum:", 384, nullptr},
};
// 57278 is used twice: the Additionnals submenu of this title has "Exchange Added Object Index"
// with the same ID and selector, so do_ID does not tell which of the two was chosen. The Change
// rows are separate, 382 to 384 here and 385 to 387 there.
const MenuTable M41 = {"Replace Object Index", M41_entries, 6, MENU_FIXED};

// World Objects > Specific Processing
const MenuEntry M42_entries[] = {
    {"__Process Functions______________", nullptr, -1, nullptr},
    {"Warp Object With Shaper", "idm_warp:", 57132, nullptr},
    {"Cutting /XZ Vertical Planes", "idm_3x3cut:", 15400, nullptr},
};
// The slash in "Cutting /XZ Vertical Planes" is plain text: MenuPathOf splits at '>' alone, so
// this title can stand in a text path as it is.
const MenuTable M42 = {"Specific Processing", M42_entries, 3, MENU_FIXED};

// World Objects > Cleaning Functions
const MenuEntry M43_entries[] = {
    {"__Functions____________________________________", nullptr, -1, nullptr},
    {"(OEF) Normal", "idm_oef:", 304, nullptr},
    {"(OEF) Large", "idm_oef_large:", 315, nullptr},
    {"(OEF) Extra Large", "idm_oef_extralarge:", 316, nullptr},
    {"(DEF) Degenerated Face Elimination", "idm_degen:", 302, nullptr},
    {"(CLEAN) Buggy Faces for Degenerated", "idm_buggydegen:", 57105, nullptr},
};
// The letters in brackets are part of the title, and a path has to include them: "(OEF) Large"
// leads to 315, "Large" to nothing. The (DEF) row, 302, has a lower ID than the three rows above
// it.
const MenuTable M43 = {"Cleaning Functions", M43_entries, 6, MENU_FIXED};

// World Objects > Various Generations
const MenuEntry M44_entries[] = {
    {"__Break Object____________________________", nullptr, -1, nullptr},
    {"Create Broken Objects", "idm_voronoi:", 57024, nullptr},
    {"Create Broken Object Patch", "idm_brokepatch:", 57217, nullptr},
    {"__Functions_______________________________", nullptr, -1, nullptr},
    {"Create Added Impostors", "idm_grassgenerate:", 57150, nullptr},
    {"Generate Oriented Fur", "idm_plume:", 57133, nullptr},
    {"Create Hazard For Impostors Morph", "idm_blendselection:", 57170, nullptr},
};
// "Create Broken Objects" and "Create Broken Object Patch" share a long beginning; comparing whole
// titles keeps 57024 and 57217 apart. The second caption takes position 3, so "#4" is 57150.
const MenuTable M44 = {"Various Generations", M44_entries, 7, MENU_FIXED};

// World Objects > Conversions
const MenuEntry M45_entries[] = {
    {"__To Metaballs_______________________________", nullptr, -1, nullptr},
    {"Convert Objects to Positive Metaballs", "idm_metapos:", 16331, nullptr},
    {"Convert Objects to Negative Metaballs", "idm_metaneg:", 16332, nullptr},
    {"__To Objects_________________________________", nullptr, -1, nullptr},
    {"Convert Metaballs to Objects", "idm_metaobj:", 16333, nullptr},
};
// The IDs run on across the caption in the middle, 16331 and 16332 before it and 16333 after it.
// The caption does count as a position, so 16333 is "#4".
const MenuTable M45 = {"Conversions", M45_entries, 5, MENU_FIXED};

// World Objects
const MenuEntry M46_entries[] = {
    {"__Misc___________________________________", nullptr, -1, nullptr},
    {"Create Grid", nullptr, -1, &M31},
    {"Create Shaped", nullptr, -1, &M35},
    {"Create Fractalized", nullptr, -1, &M36},
    {"Create Populated", nullptr, -1, &M37},
    {"Create Impostors", nullptr, -1, &M38},
    {"Create Vertical Impostors", nullptr, -1, &M39},
    {"Create Vertical Single Impostors", nullptr, -1, &M40},
    {"Create Equation Surfaces", "id_createequationsurfaces:", 700, nullptr},
    {"__Special Processing____________________", nullptr, -1, nullptr},
    {"Replace by Bounded Grid of Bank1", "idm_replacewithwater:", 549, nullptr},
    {"__General________________________________", nullptr, -1, nullptr},
    {"Set Names", "idm_setnames:", 301, nullptr},
    {"__Properties_____________________________", nullptr, -1, nullptr},
    {"Set Plane Objects to Reflection", "idm_setalltowater:", 543, nullptr},
    {"Reset Reflexion Planes", "id_create_edition_resetrefection:", 40166, nullptr},
    {"__Texture mapping_______________________", nullptr, -1, nullptr},
    {"Set Texture", "idm_settextureallobject:", 441, nullptr},
    {"Automatic Mapper", "idm_worldmapper:", 40088, nullptr},
    {"__Object stuffs__________________________", nullptr, -1, nullptr},
    {"Recenter Scene", "idm_recenterscene:", 57140, nullptr},
    {"Replace Object Index", nullptr, -1, &M41},
    {"Specific Processing", nullptr, -1, &M42},
    {"__Object Cleaning Functions____________", nullptr, -1, nullptr},
    {"Cleaning Functions", nullptr, -1, &M43},
    {"__Misc Functions________________________", nullptr, -1, nullptr},
    {"Get Edit Names", "idm_editnames:", 15003, nullptr},
    {"__Generation Functions_________________", nullptr, -1, nullptr},
    {"Various Generations", nullptr, -1, &M44},
    {"__Metaballs______________________________", nullptr, -1, nullptr},
    {"Conversions", nullptr, -1, &M45},
};
// The 31 entries are 10 captions, 9 commands and 12 submenus. "Get Edit Names" posts 15003, the
// same ID and selector as "Get Selected Edit Names" in Additionnals, whereas "Set Names" is 301
// here and 644 there. So equal IDs can have different titles, and equal titles different IDs.
const MenuTable M46 = {"World Objects", M46_entries, 31, MENU_FIXED};

// Additionnals > Setup Lights > Light
const MenuEntry M47_entries[] = {
    {"__Anim Script__________", nullptr, -1, nullptr},
    {"Light (top)", "idm_lightten1:", 15201, nullptr},
    {"Light (bottom)", "idm_lightten2:", 15202, nullptr},
    {"Light (center)", "idm_lightten3:", 15203, nullptr},
};
// In the Setup Lights menus the ID is 15200 plus the number of the idm_lightten selector. This
// menu has 1 to 3 for top, bottom and center, and the next two menus keep that order.
const MenuTable M47 = {"Light", M47_entries, 4, MENU_FIXED};

// Additionnals > Setup Lights > Self-Light
const MenuEntry M48_entries[] = {
    {"__Anim Script_______________", nullptr, -1, nullptr},
    {"Self-Light (top)", "idm_lightten4:", 15204, nullptr},
    {"Self-Light (bottom)", "idm_lightten5:", 15205, nullptr},
    {"Self-Light (center)", "idm_lightten6:", 15206, nullptr},
};
// Numbers 4 to 6. Each ID is that of the same row in Light plus 3, so bottom is 15202 there and
// 15205 here.
const MenuTable M48 = {"Self-Light", M48_entries, 4, MENU_FIXED};

// Additionnals > Setup Lights > Low Details Light
const MenuEntry M49_entries[] = {
    {"__Anim Script______________________", nullptr, -1, nullptr},
    {"Lowdetails-Light (top)", "idm_lightten7:", 15207, nullptr},
    {"Lowdetails-Light (bottom)", "idm_lightten8:", 15208, nullptr},
    {"Lowdetails-Light (center)", "idm_lightten9:", 15209, nullptr},
};
// Numbers 7 to 9, each 6 above the same row in Light: center is 15203 there and 15209 here. The
// menu title writes "Low Details" and the items "Lowdetails"; a path must use each as written.
const MenuTable M49 = {"Low Details Light", M49_entries, 4, MENU_FIXED};

// Additionnals > Setup Lights > Spot Light
const MenuEntry M50_entries[] = {
    {"__Spot Light________________________________", nullptr, -1, nullptr},
    {"SpotLight (top)", "idm_lightten10:", 15210, nullptr},
    {"SpotLight (bottom)", "idm_lightten11:", 15211, nullptr},
    {"Lowdetails-SpotLight (top)", "idm_lightten12:", 15212, nullptr},
    {"Lowdetails-SpotLight (bottom)", "idm_lightten13:", 15213, nullptr},
    {"__Self Spot Light___________________________", nullptr, -1, nullptr},
    {"Self SpotLight (top)", "idm_lightten14:", 15214, nullptr},
    {"Self SpotLight (bottom)", "idm_lightten15:", 15215, nullptr},
    {"Lowdetails-Self SpotLight (top)", "idm_lightten16:", 15216, nullptr},
    {"Lowdetails-Self SpotLight (bottom)", "idm_lightten17:", 15217, nullptr},
};
// Numbers 10 to 17, with a caption between 13 and 14 that takes position 5. "SpotLight (top)" is
// "#1" and 15210, but "Self SpotLight (top)" is "#6" and 15214, so position and ID part there.
const MenuTable M50 = {"Spot Light", M50_entries, 10, MENU_FIXED};

// Additionnals > Setup Lights > Spot Map
const MenuEntry M51_entries[] = {
    {"__Anim Script_________________________", nullptr, -1, nullptr},
    {"SpotLight Texture", "idm_lightten18:", 15218, nullptr},
    {"Lowdetails-SpotLight Texture", "idm_lightten19:", 15219, nullptr},
};
// Numbers 18 and 19 end the idm_lightten run. The five menus below Setup Lights cover 15201 to
// 15219 between them without a gap.
const MenuTable M51 = {"Spot Map", M51_entries, 3, MENU_FIXED};

// Additionnals > Setup Lights
const MenuEntry M52_entries[] = {
    {"__Auto Anim Script Lighting_______", nullptr, -1, nullptr},
    {"Light", nullptr, -1, &M47},
    {"Self-Light", nullptr, -1, &M48},
    {"Low Details Light", nullptr, -1, &M49},
    {"__Auto Anim Script Spot Lighting__", nullptr, -1, nullptr},
    {"Spot Light", nullptr, -1, &M50},
    {"__Auto Anim Script Spot Texture___", nullptr, -1, nullptr},
    {"Spot Map", nullptr, -1, &M51},
};
// The children bring 3, 3, 3, 8 and 2 commands and stand in the order of their IDs. The 19 action
// indices therefore rise together with the IDs, which would change if two rows were exchanged.
const MenuTable M52 = {"Setup Lights", M52_entries, 8, MENU_FIXED};

// Additionnals > Generate Hightlights
const MenuEntry M53_entries[] = {
    {"__Generate______________________", nullptr, -1, nullptr},
    {"from DayLight", "idm_genhighdaylight:", 15630, nullptr},
    {"from Closer Light", "idm_genhighfirstlight:", 15631, nullptr},
    {"from Second Closer Light", "idm_genhighsecondlight:", 15632, nullptr},
};
// This title is a lookup key as well as a label: a path has to spell it letter for letter as it
// stands here, and changing it breaks stored paths. The three rows are 15630 to 15632.
const MenuTable M53 = {"Generate Hightlights", M53_entries, 4, MENU_FIXED};

// Additionnals > Replace Object Index
const MenuEntry M54_entries[] = {
    {"__Exchange________________________________", nullptr, -1, nullptr},
    {"Exchange Added Object Index", "idm_xchgwo:", 57278, nullptr},
    {"__Change__________________________________", nullptr, -1, nullptr},
    {"Change Additionnal Index to First", "idm_moveaddedtofirst:", 385, nullptr},
    {"Change Additionnal Index to Last", "idm_moveaddedtolast:", 386, nullptr},
    {"Change Additionnal Index to Number", "idm_moveaddedtonum:", 387, nullptr},
};
// The three Change rows are each 3 above their World Objects counterparts: "to Last" is 383 there
// and 386 here. The Exchange row keeps 57278 in both menus, so one offset does not serve all four.
const MenuTable M54 = {"Replace Object Index", M54_entries, 6, MENU_FIXED};

// Additionnals > Specific Processing
const MenuEntry M55_entries[] = {
    {"__Specific Functions__________________", nullptr, -1, nullptr},
    {"Sort objects by texture", "idm_sorttex:", 46100, nullptr},
    {"Split Quarter Selected", "idm_quarteradded:", 16743, nullptr},
    {"__Morph Functions____________________", nullptr, -1, nullptr},
    {"Generate Morph Wind", "idm_wind:", 15001, nullptr},
    {"Generate Morph Wind Unphased", "idm_wind2:", 15664, nullptr},
    {"UnKeys Morph Object(s)", "idm_unkeying:", 15006, nullptr},
};
// 16743 begins a run up to 16749 whose other members stand in Gaussian Splats and its Split
// Quarter submenu. An ID next to one of this menu can therefore belong to another.
const MenuTable M55 = {"Specific Processing", M55_entries, 7, MENU_FIXED};

// Additionnals > Virtual Objects > Get from Selected
const MenuEntry M56_entries[] = {
    {"__Selected________________________", nullptr, -1, nullptr},
    {"Get Object 1 from Selected", "idm_vo_get1:", 16787, nullptr},
    {"Get Object 2 from Selected", "idm_vo_get2:", 16788, nullptr},
    {"Get Object 3 from Selected", "idm_vo_get3:", 16789, nullptr},
    {"Get Object 4 from Selected", "idm_vo_get4:", 16790, nullptr},
};
// The menu title and the four command titles equal those of Get from Selected under Bank &
// Replicates, but the IDs differ: object 1 is 16787 here and 254 there. A separate table is needed
// because an entry holds one ID.
const MenuTable M56 = {"Get from Selected", M56_entries, 5, MENU_FIXED};

// Additionnals > Virtual Objects
const MenuEntry M57_entries[] = {
    {"__Replace Referent___________________", nullptr, -1, nullptr},
    {"Replace with Bounding Box", "idm_vo_box:", 16784, nullptr},
    {"Replace with Bounding Cylinder", "idm_vo_cyl:", 16785, nullptr},
    {"Replace with Approximate", "idm_vo_approx:", 16786, nullptr},
    {"__Get Virtual Object___________________", nullptr, -1, nullptr},
    {"Get from Selected", nullptr, -1, &M56},
    {"Get Replicate from Selected", "idm_vo_rep:", 16791, nullptr},
};
// The run 16784 to 16791 is shared with the submenu: 16784 to 16786 stand here, 16787 to 16790 in
// Get from Selected, and 16791 here again. The actions keep the same order, as the submenu is
// filled before the last row is added.
const MenuTable M57 = {"Virtual Objects", M57_entries, 7, MENU_FIXED};

// Additionnals > Gaussian Splats > Split Quarter
const MenuEntry M58_entries[] = {
    {"__Split Quarter________________________", nullptr, -1, nullptr},
    {"Split Quarter Scale Selected", "idm_quarterscaleadded:", 16745, nullptr},
    {"Split Quarter Scale Selected x2", "idm_quarterscaleadded2:", 16748, nullptr},
    {"Split Quarter Scale Selected x3", "idm_quarterscaleadded3:", 16749, nullptr},
};
// The IDs jump from 16745 to 16748 because 16746 and 16747 are commands of the parent menu, so
// this group is not one range.
const MenuTable M58 = {"Split Quarter", M58_entries, 4, MENU_FIXED};

// Additionnals > Gaussian Splats
const MenuEntry M59_entries[] = {
    {"__Gaussians Splats___________", nullptr, -1, nullptr},
    {"Decimate Selected", "idm_decimatesplats:", 16744, nullptr},
    {"Select Low Opacity", "idm_opacityplats:", 16746, nullptr},
    {"Split Quarter", nullptr, -1, &M58},
    {"Convert to Point Cloud", "idm_convertsplatstopc:", 16747, nullptr},
};
// The submenu stands between "Select Low Opacity" (16746) and "Convert to Point Cloud" (16747).
// Its 3 commands are numbered there, so these two have neighbouring IDs but action indices 4
// apart.
const MenuTable M59 = {"Gaussian Splats", M59_entries, 5, MENU_FIXED};

// Additionnals > Manage L.O.D. > Full
const MenuEntry M60_entries[] = {
    {"__Full Reduce_________", nullptr, -1, nullptr},
    {"Depth Half", "idm_createloddiv2:", 15828, nullptr},
    {"Depth Third", "idm_createloddiv3:", 16405, nullptr},
    {"Depth Fourth", "idm_createloddiv4:", 15829, nullptr},
    {"Depth Sixth", "idm_createloddiv6:", 16051, nullptr},
    {"Half from Actual", "idm_actualhalflod:", 16052, nullptr},
};
// IDs and depths do not rise together: half is 15828, third 16405, fourth 15829 and sixth 16051.
// The depth has to be matched ID by ID and cannot be computed.
const MenuTable M60 = {"Full", M60_entries, 6, MENU_FIXED};

// Additionnals > Manage L.O.D. > Edges
const MenuEntry M61_entries[] = {
    {"__Reduce Preserving Edges__", nullptr, -1, nullptr},
    {"Depth Half", "idm_createloddiv2ed:", 16089, nullptr},
    {"Depth Third", "idm_createloddiv3ed:", 16406, nullptr},
    {"Depth Fourth", "idm_createloddiv4ed:", 16090, nullptr},
    {"Depth Sixth", "idm_createloddiv6ed:", 16091, nullptr},
    {"Half from Actual", "idm_actualhalfloded:", 16092, nullptr},
};
// The command titles are those of Full with other IDs: Depth Half is 15828 there and 16089 here.
// Depth Third, 16406, stands outside the run 16089 to 16092 that the other four rows form.
const MenuTable M61 = {"Edges", M61_entries, 6, MENU_FIXED};

// Additionnals > Manage L.O.D. > Bank
const MenuEntry M62_entries[] = {
    {"__Set as L.O.D.______", nullptr, -1, nullptr},
    {"From Bank 1", "idm_lodbank1:", 15832, nullptr},
    {"From Bank 2", "idm_lodbank2:", 15833, nullptr},
    {"From Bank 3", "idm_lodbank3:", 15834, nullptr},
    {"From Bank 4", "idm_lodbank4:", 15835, nullptr},
};
// Bank n is 15831 + n. These titles have a space, "From Bank 1", unlike "From Bank1" in the Create
// menus. The lookup compares character by character, so a path needs the space here.
const MenuTable M62 = {"Bank", M62_entries, 5, MENU_FIXED};

// Additionnals > Manage L.O.D. > All L.O.D.
const MenuEntry M63_entries[] = {
    {"__Delete_________________________________________________________", nullptr, -1, nullptr},
    {"Delete All Added with L.O.D.", "idm_deletealllod:", 16369, nullptr},
    {"Replace All Added with L.O.D.", "idm_deletealllod1:", 16370, nullptr},
    {"__Delete and Replace____________________________________________", nullptr, -1, nullptr},
    {"Replace All with L.O.D. and Replace By Half", "idm_deletealllod2:", 16371, nullptr},
    {"Replace All with L.O.D. and Replace By Fourth", "idm_deletealllod3:", 16372, nullptr},
    {"__Delete and Replace without Alpha______________________________", nullptr, -1, nullptr},
    {"Replace All with L.O.D. and Replace By Half (no alpha)", "idm_deletealllod4:", 16373, nullptr},
    {"Replace All with L.O.D. and Replace By Fourth (no alpha)", "idm_deletealllod5:", 16374, nullptr},
};
// The last two commands repeat the two before them with "(no alpha)" and an ID 2 higher: Half is
// 16371 and 16373, Fourth 16372 and 16374. The six IDs run from 16369 to 16374 across the
// captions.
const MenuTable M63 = {"All L.O.D.", M63_entries, 9, MENU_FIXED};

// Additionnals > Manage L.O.D.
const MenuEntry M64_entries[] = {
    {"__Create L.O.D._____", nullptr, -1, nullptr},
    {"Full", nullptr, -1, &M60},
    {"Edges", nullptr, -1, &M61},
    {"Bank", nullptr, -1, &M62},
    {"__More_____________", nullptr, -1, nullptr},
    {"Delete L.O.D.", "idm_deletelod:", 15830, nullptr},
    {"All L.O.D.", nullptr, -1, &M63},
};
// "Delete L.O.D." (15830) is a command, while "All L.O.D." opens a submenu. A path that ends at
// the first gives an action index; one that ends at the second gives -1 and has to go one title
// further.
const MenuTable M64 = {"Manage L.O.D.", M64_entries, 7, MENU_FIXED};

// Additionnals
const MenuEntry M65_entries[] = {
    {"__Added Specifics______________", nullptr, -1, nullptr},
    {"Set Names", "id_additionnals_setnames:", 644, nullptr},
    {"Add tag to Anim Script", "idm_addtagtoanimscript:", 15004, nullptr},
    {"__Added script__________________", nullptr, -1, nullptr},
    {"Reset all Added scripts", "id_edit_resetalladdedscripts:", 513, nullptr},
    {"Quick Script Set", "id_script_quickset:", 642, nullptr},
    {"__Dynamic Lighting_____________", nullptr, -1, nullptr},
    {"Setup Lights", nullptr, -1, &M52},
    {"Generate Hightlights", nullptr, -1, &M53},
    {"__Added Stuffs_________________", nullptr, -1, nullptr},
    {"Replace Object Index", nullptr, -1, &M54},
    {"Specific Processing", nullptr, -1, &M55},
    {"Virtual Objects", nullptr, -1, &M57},
    {"Get Selected Edit Names", "idm_editnames:", 15003, nullptr},
    {"__Special_______________________", nullptr, -1, nullptr},
    {"Gaussian Splats", nullptr, -1, &M59},
    {"__Level of Detail_______________", nullptr, -1, nullptr},
    {"Manage L.O.D.", nullptr, -1, &M64},
};
// The 18 entries are 6 captions, 5 commands and 7 submenus. Four of these, Setup Lights, Virtual
// Objects, Gaussian Splats and Manage L.O.D., hold submenus themselves. MenuFill calls itself for
// each level and has no depth limit, so a table must not contain itself, even through a child;
// pointing just at tables written earlier keeps to that.
const MenuTable M65 = {"Additionnals", M65_entries, 18, MENU_FIXED};

// Impostors > Generate Oriented Boxes
const MenuEntry M66_entries[] = {
    {"__Oriented Boxes Nav Mesh_____________________", nullptr, -1, nullptr},
    {"Create Oriented Boxes Nav Mesh (low)", "idm_pobnavmeshlow:", 15819, nullptr},
    {"Create Oriented Boxes Nav Mesh (high)", "idm_pobnavmeshhigh:", 15820, nullptr},
    {"Create Oriented Boxes Nav Mesh (meta)", "idm_pobnavmeshmeta:", 15821, nullptr},
};
// The rows low, high and meta are 15819 to 15821. The two IDs below them, 15817 and 15818, are the
// commands of Finetune Textures.
const MenuTable M66 = {"Generate Oriented Boxes", M66_entries, 4, MENU_FIXED};

// Impostors > Generate Nav Mesh
const MenuEntry M67_entries[] = {
    {"__Delaunay Nav Mesh___________________", nullptr, -1, nullptr},
    {"Create Nav Mesh (world)", "idm_delaunaynavmeshwo:", 16774, nullptr},
    {"Create Nav Mesh (added)", "idm_delaunaynavmeshad:", 16775, nullptr},
    {"Create Nav Mesh (world+added)", "idm_delaunaynavmeshwoad:", 16776, nullptr},
};
// The '+' in "(world+added)" is ordinary text to the lookup. After 16774 to 16776 comes 16777,
// "Clear Texture Cache Directory...", so a fourth row could not take the next number.
const MenuTable M67 = {"Generate Nav Mesh", M67_entries, 4, MENU_FIXED};

// Impostors > Generate Voxels > Voxel Nav Mesh
const MenuEntry M68_entries[] = {
    {"__Voxel Nav Mesh__________________________", nullptr, -1, nullptr},
    {"Create Voxel Nav Mesh (low)", "idm_voxelnavmesh0:", 15660, nullptr},
    {"Create Voxel Nav Mesh (medium)", "idm_voxelnavmesh1:", 15661, nullptr},
    {"Create Voxel Nav Mesh (high)", "idm_voxelnavmesh2:", 15662, nullptr},
    {"Create Voxel Nav Mesh (very high)", "idm_voxelnavmesh3:", 15663, nullptr},
};
// The selector digit counts from 0 here, not from 1: low is idm_voxelnavmesh0 and 15660, very high
// idm_voxelnavmesh3 and 15663. The ID is thus 15660 plus the digit.
const MenuTable M68 = {"Voxel Nav Mesh", M68_entries, 5, MENU_FIXED};

// Impostors > Generate Voxels > Horizontal Voxel Nav Mesh
const MenuEntry M69_entries[] = {
    {"__Horizontal Voxel Nav Mesh_________________________", nullptr, -1, nullptr},
    {"Create Horizontal Voxel Nav Mesh (low)", "idm_horzvoxelnavmesh0:", 16020, nullptr},
    {"Create Horizontal Voxel Nav Mesh (medium)", "idm_horzvoxelnavmesh1:", 16021, nullptr},
    {"Create Horizontal Voxel Nav Mesh (high)", "idm_horzvoxelnavmesh2:", 16022, nullptr},
    {"Create Horizontal Voxel Nav Mesh (very high)", "idm_horzvoxelnavmesh3:", 16023, nullptr},
};
// This menu also counts from 0: the ID is 16020 plus the selector's digit. That is 360 above the
// same level of Voxel Nav Mesh, medium being 15661 there and 16021 here.
const MenuTable M69 = {"Horizontal Voxel Nav Mesh", M69_entries, 5, MENU_FIXED};

// Impostors > Generate Voxels
const MenuEntry M70_entries[] = {
    {"__Voxel Nav Mesh__", nullptr, -1, nullptr},
    {"Voxel Nav Mesh", nullptr, -1, &M68},
    {"Horizontal Voxel Nav Mesh", nullptr, -1, &M69},
};
// "Voxel Nav Mesh" is one child and also the tail of the other child's title. The lookup wants
// equality and not a partial match, so each path finds its own submenu, with 4 commands in each.
const MenuTable M70 = {"Generate Voxels", M70_entries, 3, MENU_FIXED};

// Impostors > Fit Mesh with Scaled Replicates
const MenuEntry M71_entries[] = {
    {"__Fit Scale_______________", nullptr, -1, nullptr},
    {"By a Factor One", "idm_populatereplicates1:", 15670, nullptr},
    {"By a Factor Two", "idm_populatereplicates2:", 15671, nullptr},
    {"By a Factor Three", "idm_populatereplicates3:", 15672, nullptr},
};
// Factor f is 15669 + f, so Factor Two is 15671. The command titles are the same as in Fit Mesh
// with Size Replicates, so it is the parent's title that makes a path unique.
const MenuTable M71 = {"Fit Mesh with Scaled Replicates", M71_entries, 4, MENU_FIXED};

// Impostors > Fit Mesh with Size Replicates
const MenuEntry M72_entries[] = {
    {"__Fit Scale_______________", nullptr, -1, nullptr},
    {"By a Factor One", "idm_populatereplicates1b:", 15673, nullptr},
    {"By a Factor Two", "idm_populatereplicates2b:", 15674, nullptr},
    {"By a Factor Three", "idm_populatereplicates3b:", 15675, nullptr},
};
// Each ID is 3 above the same row of Fit Mesh with Scaled Replicates: Factor Three is 15672 there
// and 15675 here. The selectors differ by a final b; for these rows a selector has just to be
// non-null to make a command, and the ID decides the effect.
const MenuTable M72 = {"Fit Mesh with Size Replicates", M72_entries, 4, MENU_FIXED};

// Impostors > Visual Impostors > Bounding Boxes
const MenuEntry M73_entries[] = {
    {"__Recursive Bounding Boxes_____________________", nullptr, -1, nullptr},
    {"Bounding Boxes Impostor Texture (128)", "idm_imptex1:", 16338, nullptr},
    {"Bounding Boxes Impostor Texture (256)", "idm_imptex2:", 16339, nullptr},
    {"Bounding Boxes Impostor Texture (512)", "idm_imptex3:", 16340, nullptr},
    {"Bounding Boxes Impostor Texture (1024)", "idm_imptex4:", 16341, nullptr},
};
// Each row doubles the number in the title while the ID goes up by 1: 128 is 16338 and 1024 is
// 16341. The run begins where that of Star Sprites, 16334 to 16337, ends.
const MenuTable M73 = {"Bounding Boxes", M73_entries, 5, MENU_FIXED};

// Impostors > Visual Impostors > Mesh Populate > Mesh Populate
const MenuEntry M74_entries[] = {
    {"__Populate Vertex_________________", nullptr, -1, nullptr},
    {"Vertex Impostor Mesh", "idm_impmesh1:", 16712, nullptr},
    {"Vertex Impostor Mesh (x2)", "idm_impmesh2:", 16713, nullptr},
    {"Vertex Impostor Mesh (x4)", "idm_impmesh3:", 16714, nullptr},
};
// This menu and the next two share the run 16712 to 16720, three IDs each in the order plain, x2,
// x4. The x4 row has 3 in its selector, so that digit is a row number and not the factor.
const MenuTable M74 = {"Mesh Populate", M74_entries, 4, MENU_FIXED};

// Impostors > Visual Impostors > Mesh Populate > Vertical Populate
const MenuEntry M75_entries[] = {
    {"__Populate Vertex Vertical_________________", nullptr, -1, nullptr},
    {"Vertex Impostor Vertical Mesh", "idm_impmeshvertical1:", 16715, nullptr},
    {"Vertex Impostor Vertical Mesh (x2)", "idm_impmeshvertical2:", 16716, nullptr},
    {"Vertex Impostor Vertical Mesh (x4)", "idm_impmeshvertical3:", 16717, nullptr},
};
// Each ID is 3 above the same row of Mesh Populate: x2 is 16713 there and 16716 here.
const MenuTable M75 = {"Vertical Populate", M75_entries, 4, MENU_FIXED};

// Impostors > Visual Impostors > Mesh Populate > Quad Populate
const MenuEntry M76_entries[] = {
    {"__Populate Vertex Single Quad__________", nullptr, -1, nullptr},
    {"Vertex Impostor Quad Mesh", "idm_impmeshquad1:", 16718, nullptr},
    {"Vertex Impostor Quad Mesh (x2)", "idm_impmeshquad2:", 16719, nullptr},
    {"Vertex Impostor Quad Mesh (x4)", "idm_impmeshquad3:", 16720, nullptr},
};
// These are the last three IDs of the shared run, 6 above the rows of Mesh Populate. The next
// number, 16721, is "Relative Place to Origin" in the Orientation menu, so a fourth row could not
// continue it.
const MenuTable M76 = {"Quad Populate", M76_entries, 4, MENU_FIXED};

// Impostors > Visual Impostors > Mesh Populate
const MenuEntry M77_entries[] = {
    {"__Populate Vertex__", nullptr, -1, nullptr},
    {"Mesh Populate", nullptr, -1, &M74},
    {"Vertical Populate", nullptr, -1, &M75},
    {"Quad Populate", nullptr, -1, &M76},
};
// The first child has the same title as this menu, so a path repeats it: "Impostors>Visual
// Impostors>Mesh Populate>Mesh Populate>Vertex Impostor Mesh". With a single "Mesh Populate" the
// lookup stays in this menu, finds no such command and gives -1.
const MenuTable M77 = {"Mesh Populate", M77_entries, 4, MENU_FIXED};

// Impostors > Visual Impostors > Star Sprites
const MenuEntry M78_entries[] = {
    {"__Star Sprites________________________", nullptr, -1, nullptr},
    {"Star Impostor Texture (128)", "idm_imptexstar1:", 16334, nullptr},
    {"Star Impostor Texture (256)", "idm_imptexstar2:", 16335, nullptr},
    {"Star Impostor Texture (512)", "idm_imptexstar3:", 16336, nullptr},
    {"Star Impostor Texture (1024)", "idm_imptexstar4:", 16337, nullptr},
};
// The sizes 128 to 1024 are 16334 to 16337 and the selectors end in 1 to 4. The digit is not tied
// to a size: 1 goes with 128 here and with 256 in Star Bones Sprites.
const MenuTable M78 = {"Star Sprites", M78_entries, 5, MENU_FIXED};

// Impostors > Visual Impostors > Star Bones Sprites
const MenuEntry M79_entries[] = {
    {"__Star Bones Sprites________________________", nullptr, -1, nullptr},
    {"Star Bones Impostor Texture (256)", "idm_impbonestexstar1:", 16501, nullptr},
    {"Star Bones Impostor Texture (512)", "idm_impbonestexstar2:", 16502, nullptr},
    {"Star Bones Impostor Texture (1024)", "idm_impbonestexstar3:", 16503, nullptr},
    {"Star Bones Impostor Texture (1536)", "idm_impbonestexstar4:", 16504, nullptr},
};
// The sizes start at 256 and end at 1536, which does not double the 1024 before it. A size can
// therefore not be computed from the row as in Star Sprites and has to be matched by ID.
const MenuTable M79 = {"Star Bones Sprites", M79_entries, 5, MENU_FIXED};

// Impostors > Visual Impostors
const MenuEntry M80_entries[] = {
    {"__Impostors__", nullptr, -1, nullptr},
    {"Bounding Boxes", nullptr, -1, &M73},
    {"Mesh Populate", nullptr, -1, &M77},
    {"Star Sprites", nullptr, -1, &M78},
    {"Star Bones Sprites", nullptr, -1, &M79},
};
// The children bring 4, 9, 4 and 4 actions, 21 in all. The 9 come from Mesh Populate, the one
// child here that has submenus of its own.
const MenuTable M80 = {"Visual Impostors", M80_entries, 5, MENU_FIXED};

// Impostors > Generate Sprite Stack > Sprite Stack
const MenuEntry M81_entries[] = {
    {"__Sprite Stack_____________________________", nullptr, -1, nullptr},
    {"Quad Box Impostor Texture (128)", "idm_stack1:", 16661, nullptr},
    {"Quad Box Impostor Texture (256)", "idm_stack2:", 16662, nullptr},
    {"Quad Box Impostor Texture (512)", "idm_stack3:", 16663, nullptr},
};
// The sizes 128, 256 and 512 are 16661 to 16663. 16660, just below, is a command of More Metry, so
// a range test has to begin at 16661.
const MenuTable M81 = {"Sprite Stack", M81_entries, 4, MENU_FIXED};

// Impostors > Generate Sprite Stack > Sprite Stack with Normals
const MenuEntry M82_entries[] = {
    {"__Sprite & Normals Stack_______________________________", nullptr, -1, nullptr},
    {"Quad Box Impostor Texture with Normals (128)", "idm_stackn1:", 16681, nullptr},
    {"Quad Box Impostor Texture with Normals (256)", "idm_stackn2:", 16682, nullptr},
    {"Quad Box Impostor Texture with Normals (512)", "idm_stackn3:", 16683, nullptr},
};
// Each ID is 20 above the Sprite Stack row of the same size: 256 is 16662 there and 16682 here.
const MenuTable M82 = {"Sprite Stack with Normals", M82_entries, 4, MENU_FIXED};

// Impostors > Generate Sprite Stack
const MenuEntry M83_entries[] = {
    {"__Generate Sprite Stack__", nullptr, -1, nullptr},
    {"Sprite Stack", nullptr, -1, &M81},
    {"Sprite Stack with Normals", nullptr, -1, &M82},
};
// Each title of a path is looked up in the menu found so far, not in the whole bar.
// "Impostors>Sprite Stack" therefore finds nothing; the path has to pass through "Generate Sprite
// Stack" first.
const MenuTable M83 = {"Generate Sprite Stack", M83_entries, 3, MENU_FIXED};

// Impostors > Impostor Fake
const MenuEntry M84_entries[] = {
    {"__Impostor Projection______________", nullptr, -1, nullptr},
    {"Projection Fake 128 pixels", "idm_projtex128:", 16320, nullptr},
    {"Projection Fake 256 pixels", "idm_projtex256:", 16321, nullptr},
    {"Projection Fake 512 pixels", "idm_projtex512:", 16322, nullptr},
    {"Projection Fake 1024 pixels", "idm_projtex1024:", 16323, nullptr},
};
// The four sizes are 16320 to 16323. The next number, 16324, is a texture command of More Metry,
// so the run has no room for a larger size.
const MenuTable M84 = {"Impostor Fake", M84_entries, 5, MENU_FIXED};

// Impostors > SnapShots
const MenuEntry M85_entries[] = {
    {"__Snapshot Options________________________", nullptr, -1, nullptr},
    {"Shot Selected Object", "idm_snapshotview:", 16033, nullptr},
    {"Shot Selected Object /XYZ", "idm_snapshotxyz:", 16034, nullptr},
    {"Shot Bounded Selected Object", "idm_snapshotviewbound:", 16079, nullptr},
    {"Shot Bounded Selected Object /XYZ", "idm_snapshotxyzbound:", 16080, nullptr},
};
// The commands form two pairs, each with the /XYZ row 1 above the other: 16033 and 16034, then
// 16079 and 16080. The bounded rows are 46 above the plain ones.
const MenuTable M85 = {"SnapShots", M85_entries, 5, MENU_FIXED};

// Impostors
const MenuEntry M86_entries[] = {
    {"__Added Impostors_____________________", nullptr, -1, nullptr},
    {"Grouping All for Impostors", "idm_groupingaddedall:", 15722, nullptr},
    {"Grouping Selected for Impostors", "idm_groupingadded:", 57213, nullptr},
    {"Restore Impostors", "idm_restoreadded:", 57003, nullptr},
    {"Select Linked Impostors", "idm_selectimplinked:", 15005, nullptr},
    {"Select Grouping for Similars", "idm_groupingaddedselect:", 15657, nullptr},
    {"Set Impostors To Ground", "idm_fix_to_the_ground:", 15721, nullptr},
    {"__Navigation Meshes__________________", nullptr, -1, nullptr},
    {"Create Nav Meshes", "idm_createnavmeshes:", 57005, nullptr},
    {"Create Nav Meshes Texture", "idm_createnavmeshesnt:", 57006, nullptr},
    {"Generate Oriented Boxes", nullptr, -1, &M66},
    {"Generate Nav Mesh", nullptr, -1, &M67},
    {"Generate Voxels", nullptr, -1, &M70},
    {"__Populate Replicated_________________", nullptr, -1, nullptr},
    {"Fit Mesh with Scaled Replicates", nullptr, -1, &M71},
    {"Fit Mesh with Size Replicates", nullptr, -1, &M72},
    {"__Texture Impostors___________________", nullptr, -1, nullptr},
    {"Visual Impostors", nullptr, -1, &M80},
    {"Generate Sprite Stack", nullptr, -1, &M83},
    {"__Misc_________________________________", nullptr, -1, nullptr},
    {"Impostor Fake", nullptr, -1, &M84},
    {"__Shots________________________________", nullptr, -1, nullptr},
    {"SnapShots", nullptr, -1, &M85},
};
// The 23 entries are 6 captions, 8 commands and 9 submenus. All 8 commands stand before the first
// submenu, so their action indices are consecutive from the start of this menu; a command added
// after a submenu would be numbered behind its contents.
const MenuTable M86 = {"Impostors", M86_entries, 23, MENU_FIXED};

// Miscellaneous > Remeshing > Modelize Cylindrical
const MenuEntry M87_entries[] = {
    {"__Cylindrical Warp__________________________", nullptr, -1, nullptr},
    {"Cylindrical 90 (Up as the Normal)", "id_operations_cylindrical_90:", 16381, nullptr},
    {"Cylindrical 180 (Up as the Normal)", "id_operations_cylindrical_180:", 16382, nullptr},
    {"Cylindrical 360 (Up as the Normal)", "id_operations_cylindrical_full:", 16383, nullptr},
};
// The rows 90, 180 and 360 are 16381 to 16383; the selector of the last says full instead of the
// angle. The 16380 below them belongs to Random Scale Inside.
const MenuTable M87 = {"Modelize Cylindrical", M87_entries, 4, MENU_FIXED};

// Miscellaneous > Remeshing
const MenuEntry M88_entries[] = {
    {"__Remeshing_________________________________________", nullptr, -1, nullptr},
    {"Generate Unit Remeshing", "idm_normalize:", 57286, nullptr},
    {"Generate Negative Radial Remeshing", "idm_normalizetoone:", 16094, nullptr},
    {"__More_______________________________________________", nullptr, -1, nullptr},
    {"(CLEAN) Suppress unused Vertices", "idm_cleanvertices:", 15775, nullptr},
    {"PACK pre-Processing", "idm_readytopack:", 614, nullptr},
    {"ReModelize Mesh among Textures", "remodelmeshtex:", 15659, nullptr},
    {"__Mapping Elements__________________________________", nullptr, -1, nullptr},
    {"Cylindrical Mapping Selected Faces Elements", "idm_mappingsameelements:", 16770, nullptr},
    {"Adjust Mapping Selected Faces Elements", "idm_adjustmappingsameelements:", 16771, nullptr},
    {"__Transforming Cylindrical___________________________", nullptr, -1, nullptr},
    {"Modelize Cylindrical", nullptr, -1, &M87},
    {"__Point Cloud & Stuffs_______________________________", nullptr, -1, nullptr},
    {"Point Zero with Camera", "idm_pointzero1:", 16593, nullptr},
    {"Point Zero with Target", "idm_pointzero2:", 16594, nullptr},
};
// "remodelmeshtex:" has no idm_ or id_ prefix, and that makes no difference. MenuRunAction
// compares the selector with three texts, "quit_app:", "id_tutos:" and "id_online:", and takes the
// ID for other commands, here 15659.
const MenuTable M88 = {"Remeshing", M88_entries, 15, MENU_FIXED};

// Miscellaneous > Orientation
const MenuEntry M89_entries[] = {
    {"__Orientation_____________________", nullptr, -1, nullptr},
    {"Back to Orientation Base", "idm_unorientation:", 15842, nullptr},
    {"Back to Orientation Planar", "idm_unorientationplanar:", 16241, nullptr},
    {"Inside Orientation Vertical", "idm_orientationvertical:", 16363, nullptr},
    {"Back to Orientation View", "idm_orientationview:", 16505, nullptr},
    {"Mapping Depth Orientation", "idm_orientationdepth:", 16506, nullptr},
    {"View Vertical Orientation", "idm_yorientationview:", 16624, nullptr},
    {"__Position________________________", nullptr, -1, nullptr},
    {"Relative Place to Origin", "idm_placezero:", 16721, nullptr},
};
// The first six commands have no common range: Base is 15842, Planar 16241, Vertical 16363. The
// second caption takes position 7, so "Relative Place to Origin", the seventh command, is "#8".
const MenuTable M89 = {"Orientation", M89_entries, 9, MENU_FIXED};

// Miscellaneous > Fitting
const MenuEntry M90_entries[] = {
    {"__Fitting ICP____________________________________________", nullptr, -1, nullptr},
    {"Fit Selected/Previous Orientation", "idm_fitcloudly:", 16243, nullptr},
    {"Fit Selected/Previous Translation", "idm_fitcloudlytranslate:", 16292, nullptr},
    {"__Fitting Sift____________________________________________", nullptr, -1, nullptr},
    {"Fit Selected/Previous Sift Orientation", "idm_fitsifttwoobjectsicp:", 16753, nullptr},
    {"Fit Selected/Previous Sift Translate", "idm_fitsifttwoobjects:", 16750, nullptr},
    {"__Fitting Frustum_______________________________________", nullptr, -1, nullptr},
    {"Fit Selected/Previous Transformation with Colors", "idm_fitcloudlytranslatecolorfrustum:", 16295, nullptr},
    {"Fit Selected/Previous Translation only Frustum", "idm_fitcloudlytranslatefrustum:", 16296, nullptr},
};
// "Fit Selected/Previous Sift Translate" stands a second time in Fit Sift Translate of More Metry
// with the same selector and ID, 16750. Both rows have to be changed together, or one title would
// lead to two commands.
const MenuTable M90 = {"Fitting", M90_entries, 9, MENU_FIXED};

// Miscellaneous > Linearize
const MenuEntry M91_entries[] = {
    {"__Linearize Mapping Large___________", nullptr, -1, nullptr},
    {"Linearize Approximate", "idm_linearize1:", 16297, nullptr},
    {"Linearize Approximate More", "idm_linearize2:", 16298, nullptr},
    {"__Linearize 3D Zephir Error__________", nullptr, -1, nullptr},
    {"Linearize Topology Correction", "idm_linearizetopo:", 16607, nullptr},
};
// The two approximate rows are neighbours, 16297 and 16298. The topology row, 16607, follows a
// caption of its own and so is "#4", although it is the third command.
const MenuTable M91 = {"Linearize", M91_entries, 5, MENU_FIXED};

// Miscellaneous > Accessories > Select Isolated
const MenuEntry M92_entries[] = {
    {"__Isolated Selection_______________", nullptr, -1, nullptr},
    {"Select Isolated Faces", "idm_selectisolated:", 16470, nullptr},
    {"Select Isolated Faces (x2)", "idm_selectisolated2:", 16471, nullptr},
    {"Select Isolated Faces (x4)", "idm_selectisolated4:", 16472, nullptr},
};
// The selectors repeat the factors of the titles, none, 2 and 4, but the IDs go up by 1: the x4
// row is 16472, two above the plain row and not four.
const MenuTable M92 = {"Select Isolated", M92_entries, 4, MENU_FIXED};

// Miscellaneous > Accessories
const MenuEntry M93_entries[] = {
    {"__Doublons Selection_______________", nullptr, -1, nullptr},
    {"Select Disciminate Doubles", "idm_discrimdouble:", 16365, nullptr},
    {"Select Group Doublons", "idm_discrimdouble2:", 16535, nullptr},
    {"__Misc Selection____________________", nullptr, -1, nullptr},
    {"Select Deeper Following", "idm_selectdeeper:", 16407, nullptr},
    {"Select Same Faces Elements", "idm_selectsameelements:", 16769, nullptr},
    {"__Isolated Selection________________", nullptr, -1, nullptr},
    {"Select Isolated", nullptr, -1, &M92},
    {"__Basic Functions__________________", nullptr, -1, nullptr},
    {"Interpolate two Objects", "idm_interpole2objs:", 16018, nullptr},
    {"Booby Flatten", "idm_aplatir:", 16035, nullptr},
    {"__Exceptionnal_____________________", nullptr, -1, nullptr},
    {"Make Dirty with Texture", "idm_adddirty:", 16412, nullptr},
    {"__Smooth___________________________", nullptr, -1, nullptr},
    {"Vertical Mesh Smooth", "idm_smoothvertical:", 16447, nullptr},
    {"__Vertices__________________________", nullptr, -1, nullptr},
    {"Make Fit To Close Vertices", "idm_fitclosevertices:", 16448, nullptr},
    {"Fit Previous Object Vertices", "idm_fitpreviousvertices:", 16449, nullptr},
    {"__Misc______________________________", nullptr, -1, nullptr},
    {"Fix Decalage", "idm_fixdecal:", 16606, nullptr},
    {"__More_____________________________", nullptr, -1, nullptr},
    {"Transform to Collider", "idm_collider:", 16628, nullptr},
};
// Nine captions stand among 12 commands and one submenu, so position and command number drift far
// apart: "Transform to Collider" is the twelfth command but "#21". A caption added anywhere above
// it moves that position while its action index stays.
const MenuTable M93 = {"Accessories", M93_entries, 22, MENU_FIXED};

// Miscellaneous > Stretch
const MenuEntry M94_entries[] = {
    {"__Stretch Objects_________________", nullptr, -1, nullptr},
    {"Stretch Up from Selected", "idm_stretchup:", 16010, nullptr},
    {"Stretch Down from Selected", "idm_stretchdown:", 16011, nullptr},
};
// Up is 16010 and Down 16011. The number just below, 16009, is "Flatten Edges Average" in the next
// menu, so the two IDs have to be tested exactly.
const MenuTable M94 = {"Stretch", M94_entries, 3, MENU_FIXED};

// Miscellaneous > Flatten Edges
const MenuEntry M95_entries[] = {
    {"__Edges of Objects____________", nullptr, -1, nullptr},
    {"Flatten Edges", "idm_flattenedges:", 15843, nullptr},
    {"Flatten Edges (half)", "idm_flattenedges_int2:", 16485, nullptr},
    {"Flatten Edges (quart)", "idm_flattenedges_int4:", 16486, nullptr},
    {"Flatten Edges Average", "idm_flattenedgesavg:", 16009, nullptr},
    {"Flatten Edges Oriented", "idm_flattenedgesreor:", 15844, nullptr},
};
// The first command has the title of the menu itself, so its path is "Miscellaneous>Flatten
// Edges>Flatten Edges" (15843). With one "Flatten Edges" the last title meets a submenu, which the
// item lookup passes over, and the result is -1.
const MenuTable M95 = {"Flatten Edges", M95_entries, 6, MENU_FIXED};

// Miscellaneous > Borders Quad
const MenuEntry M96_entries[] = {
    {"__Objects Borders_____________________________", nullptr, -1, nullptr},
    {"Make Edges Raccordable", "idm_edgesraccordable:", 16016, nullptr},
    {"Make Borders Fit", "idm_borderfit:", 16064, nullptr},
    {"Make Borders Fit Average", "idm_borderfitavg:", 16327, nullptr},
    {"Make Borders Fit after Delaunay", "idm_borderfitdelo:", 16328, nullptr},
    {"Make Borders Fit without replace Edges", "idm_borderfitdelo2:", 16329, nullptr},
};
// Four titles begin with "Make Borders Fit". The lookup wants the whole title, so the short one
// leads to 16064 and the longer ones to 16327, 16328 and 16329.
const MenuTable M96 = {"Borders Quad", M96_entries, 6, MENU_FIXED};

// Miscellaneous > Delete Unseen > Delete Unseen
const MenuEntry M97_entries[] = {
    {"__Basic Delete Unseen______________", nullptr, -1, nullptr},
    {"Delete Unseen Vertical Upper", "idm_verticalupper:", 16069, nullptr},
    {"Delete Unseen 360 Interior", "idm_verticalupperint:", 16077, nullptr},
    {"Delete Unseen 360 Exterior", "idm_verticalupperext:", 16078, nullptr},
};
// Between 16069 and the two 360 rows, 16077 and 16078, lie IDs of other menus: 16070 to 16075 are
// the axis rows of Delete UnSeen Direction and 16076 is a Textures command.
const MenuTable M97 = {"Delete Unseen", M97_entries, 4, MENU_FIXED};

// Miscellaneous > Delete Unseen > Delete UnSeen Direction
const MenuEntry M98_entries[] = {
    {"__Axis Relative Unseen__________", nullptr, -1, nullptr},
    {"Delete Unseen /x Negative", "idm_verticalupperxm:", 16070, nullptr},
    {"Delete Unseen /x Positive", "idm_verticalupperxp:", 16071, nullptr},
    {"Delete Unseen /y Negative", "idm_verticalupperym:", 16072, nullptr},
    {"Delete Unseen /y Positive", "idm_verticalupperyp:", 16073, nullptr},
    {"Delete Unseen /z Negative", "idm_verticalupperzm:", 16074, nullptr},
    {"Delete Unseen /z Positive", "idm_verticalupperzp:", 16075, nullptr},
};
// Two rows per axis, negative first. From ID - 16070, the quotient by 2 is the axis and the
// remainder the sign: 16073 gives 3, so axis 1 (y) and sign 1 (positive).
const MenuTable M98 = {"Delete UnSeen Direction", M98_entries, 7, MENU_FIXED};

// Miscellaneous > Delete Unseen > Delete UnSeen Single
const MenuEntry M99_entries[] = {
    {"__More Unseen____________________", nullptr, -1, nullptr},
    {"Delete Unseen / View", "idm_verticalupperview:", 16215, nullptr},
    {"Delete Unseen / Around", "idm_verticalupperaround:", 16244, nullptr},
    {"Delete Unseen / Orientation", "idm_verticalupperorientation:", 16216, nullptr},
};
// The rows are not in ID order: Around, 16244, stands between View, 16215, and Orientation, 16216.
const MenuTable M99 = {"Delete UnSeen Single", M99_entries, 4, MENU_FIXED};

// Miscellaneous > Delete Unseen
const MenuEntry M100_entries[] = {
    {"__Delete Unseen__", nullptr, -1, nullptr},
    {"Delete Unseen", nullptr, -1, &M97},
    {"Delete UnSeen Direction", nullptr, -1, &M98},
    {"Delete UnSeen Single", nullptr, -1, &M99},
};
// The first child repeats this menu's title, and the other two write "UnSeen" with a capital S.
// The comparison is case-sensitive, so "Delete UnSeen Direction" finds its submenu and "Delete
// Unseen Direction" finds nothing.
const MenuTable M100 = {"Delete Unseen", M100_entries, 4, MENU_FIXED};

// Miscellaneous > Sorting
const MenuEntry M101_entries[] = {
    {"__Sorting Faces_____________________________________", nullptr, -1, nullptr},
    {"Sorting Faces from Selected", "idm_sortingfaces:", 16245, nullptr},
    {"Sorting Faces from Selected (variations XZ)", "idm_sortingfaces_alea:", 16246, nullptr},
    {"Sorting Faces from Selected (recursive)", "idm_sortingfaces_recurs:", 16247, nullptr},
    {"__Sorting____________________________________________", nullptr, -1, nullptr},
    {"Sorting Faces (Up)", "idm_sortingup:", 16759, nullptr},
    {"Sorting Faces (Down)", "idm_sortingdown:", 16760, nullptr},
    {"Sorting Faces (Center)", "idm_sortingcenter:", 16761, nullptr},
};
// The rows under the first caption are 16245 to 16247, those under the second 16759 to 16761. The
// words in brackets belong to the titles, so "Sorting Faces" alone matches no row.
const MenuTable M101 = {"Sorting", M101_entries, 8, MENU_FIXED};

// Miscellaneous > Alteration > Alteration By Position
const MenuEntry M102_entries[] = {
    {"__Translation Inside/Selected____", nullptr, -1, nullptr},
    {"Trouble Position Object", "idm_alterobj:", 16270, nullptr},
    {"Trouble Position Div", "idm_alterdiv:", 16271, nullptr},
    {"Trouble Position Mul", "idm_altermul:", 16272, nullptr},
    {"Trouble Position /y Object", "idm_alterobj_y:", 16273, nullptr},
    {"Trouble Position /y Div", "idm_alterdiv_y:", 16274, nullptr},
    {"Trouble Position /y Mul", "idm_altermul_y:", 16275, nullptr},
};
// Two blocks in the order Object, Div, Mul. Each /y row is 3 above its plain row: Div is 16271 and
// 16274.
const MenuTable M102 = {"Alteration By Position", M102_entries, 7, MENU_FIXED};

// Miscellaneous > Alteration > Alteration By Scale
const MenuEntry M103_entries[] = {
    {"__Scale Inside/Selected_______", nullptr, -1, nullptr},
    {"Trouble Scale Object", "idm_alterscaleobj:", 16276, nullptr},
    {"Trouble Scale Div", "idm_alterscalediv:", 16277, nullptr},
    {"Trouble Scale Mul", "idm_alterscalemul:", 16278, nullptr},
    {"Trouble Scale /y Object", "idm_alterscaleobj_y:", 16279, nullptr},
    {"Trouble Scale /y Div", "idm_alterscalediv_y:", 16280, nullptr},
    {"Trouble Scale /y Mul", "idm_alterscalemul_y:", 16281, nullptr},
};
// The rows are those of Alteration By Position, each with an ID 6 higher: Mul is 16272 there and
// 16278 here. Together the two menus fill 16270 to 16281.
const MenuTable M103 = {"Alteration By Scale", M103_entries, 7, MENU_FIXED};

// Miscellaneous > Alteration
const MenuEntry M104_entries[] = {
    {"__Alteration of Mesh__", nullptr, -1, nullptr},
    {"Alteration By Position", nullptr, -1, &M102},
    {"Alteration By Scale", nullptr, -1, &M103},
};
// Position is listed and filled first, so the 12 actions of the two children come in the order of
// their IDs. Exchanging the two rows would change the action indices and leave the IDs as they
// are.
const MenuTable M104 = {"Alteration", M104_entries, 3, MENU_FIXED};

// Miscellaneous > Random Perturbation
const MenuEntry M105_entries[] = {
    {"__Perturbation________________", nullptr, -1, nullptr},
    {"Randomize Vertices /2", "idm_randomize_selection05:", 15691, nullptr},
    {"Randomize Vertices", "idm_randomize_selection:", 15688, nullptr},
    {"Randomize Vertices x2", "idm_randomize_selection2:", 15689, nullptr},
    {"Randomize Vertices x4", "idm_randomize_selection4:", 15690, nullptr},
};
// The factor rises down the rows, but the first row, /2, has the highest ID, 15691; the plain, x2
// and x4 rows are 15688 to 15690.
const MenuTable M105 = {"Random Perturbation", M105_entries, 5, MENU_FIXED};

// Miscellaneous > Inside Faces > Scale Inside
const MenuEntry M106_entries[] = {
    {"__Scale Inside_____________________________________", nullptr, -1, nullptr},
    {"Scale Objects Inside", "idm_scale_inside:", 15683, nullptr},
    {"Scale Objects Inside (Mapping Coord Up)", "idm_scale_inside_mapcoord:", 16081, nullptr},
    {"Scale Objects Inside (Base Vertical Down)", "idm_scale_inside_vertical_down:", 16377, nullptr},
    {"Scale Objects Inside (Base Vertical Up)", "idm_scale_inside_vertical_up:", 16378, nullptr},
    {"Scale Objects Inside (Fur)", "idm_scale_inside_fur:", 16431, nullptr},
    {"Scale Objects Inside (Group)", "idm_scale_inside_group:", 16445, nullptr},
};
// The six commands have counterparts in the same order in Random Scale Inside, so a row added to
// one menu alone would end that match by position. The IDs form no run: 15683, 16081, 16377,
// 16378, 16431 and 16445.
const MenuTable M106 = {"Scale Inside", M106_entries, 7, MENU_FIXED};

// Miscellaneous > Inside Faces > Random Scale Inside
const MenuEntry M107_entries[] = {
    {"__Scale Inside Randomly_____________________________________", nullptr, -1, nullptr},
    {"Scale Objects Inside (Randomly)", "idm_scale_inside_rand:", 15720, nullptr},
    {"Scale Objects Inside (Randomly Mapping Coord Up)", "idm_scale_inside_mapcoord_rand:", 16082, nullptr},
    {"Scale Objects Inside (Randomly Base Vertical Down)", "idm_scale_inside_rand_vertical_down:", 16379, nullptr},
    {"Scale Objects Inside (Randomly Base Vertical Up)", "idm_scale_inside_rand_vertical_up:", 16380, nullptr},
    {"Scale Objects Inside (Randomly Fur)", "idm_scale_inside_rand_fur:", 16432, nullptr},
    {"Scale Objects Inside (Randomly Group)", "idm_scale_inside_rand_group:", 16444, nullptr},
};
// No single offset leads here from Scale Inside. The two vertical rows are 2 higher, as 16377 and
// 16379; Mapping Coord Up and Fur are 1 higher; Group is 1 lower, 16445 there and 16444 here.
const MenuTable M107 = {"Random Scale Inside", M107_entries, 7, MENU_FIXED};

// Miscellaneous > Inside Faces > Alteration Inside
const MenuEntry M108_entries[] = {
    {"__Alteration Inside____________________________________", nullptr, -1, nullptr},
    {"Alteration Objects Inside", "idm_alter_inside:", 16821, nullptr},
    {"Alteration Objects Inside (Mapping Coord Up)", "idm_alter_inside_mapcoord:", 16822, nullptr},
};
// The two commands are 16821 and 16822. The next number, 16823, is "Depth Thickness /x" in More
// Metry, so a third row could not continue the run.
const MenuTable M108 = {"Alteration Inside", M108_entries, 3, MENU_FIXED};

// Miscellaneous > Inside Faces > Replace Inside
const MenuEntry M109_entries[] = {
    {"__Replace Inside______________________________________________", nullptr, -1, nullptr},
    {"Replace Face Groups Inside By Quads", "idm_replace_inside_quads:", 16390, nullptr},
    {"Replace Face Groups Inside By Quads (Randomly)", "idm_replace_inside_quads_rand:", 16391, nullptr},
    {"Replace Face Groups Inside By Replicate", "idm_replace_inside:", 16388, nullptr},
    {"Replace Face Groups Inside By Replicate (Randomly)", "idm_replace_inside_rand:", 16389, nullptr},
};
// The Quads rows come first but have the higher IDs, 16390 and 16391, against 16388 and 16389 for
// Replicate. In both pairs the "(Randomly)" row is 1 above the plain one.
const MenuTable M109 = {"Replace Inside", M109_entries, 5, MENU_FIXED};

// Miscellaneous > Inside Faces
const MenuEntry M110_entries[] = {
    {"__Inside Faces________________________________________", nullptr, -1, nullptr},
    {"Scale Inside", nullptr, -1, &M106},
    {"Random Scale Inside", nullptr, -1, &M107},
    {"Alteration Inside", nullptr, -1, &M108},
    {"Rotation Objects Inside (Randomly)", "idm_rotation_inside:", 15837, nullptr},
    {"Replace Inside", nullptr, -1, &M109},
    {"__Others______________________________________________", nullptr, -1, nullptr},
    {"Rotation Selected Objects (Randomly)", "idm_rotation_selected:", 15838, nullptr},
    {"Horizontal Objects Inside (Mapping Coord Up)", "idm_horizontal_inside_mapcoord:", 16424, nullptr},
};
// A command stands between submenus: "Rotation Objects Inside (Randomly)" is numbered after the 6,
// 6 and 2 commands of the first three children and before the 4 of Replace Inside. Its ID, 15837,
// is next to 15838 of the selected-objects row below the second caption.
const MenuTable M110 = {"Inside Faces", M110_entries, 9, MENU_FIXED};

// Miscellaneous > Dissociate
const MenuEntry M111_entries[] = {
    {"__Dissociate Objects_________________", nullptr, -1, nullptr},
    {"Create Grid of Partials", "idm_detachquads:", 15658, nullptr},
    {"Dissociate Coplanars", "idm_dissociate_coplanar:", 15682, nullptr},
    {"Dissociate Object to Elements", "idm_dissociate_elements:", 15717, nullptr},
    {"__Select Functions___________________", nullptr, -1, nullptr},
    {"Get Relative Exterior of Object", "idm_getexterior:", 15718, nullptr},
};
// The last two commands have neighbouring IDs, 15717 and 15718, but a caption stands between them,
// so their positions are "#3" and "#5".
const MenuTable M111 = {"Dissociate", M111_entries, 6, MENU_FIXED};

// Miscellaneous > Selection Apply Group
const MenuEntry M112_entries[] = {
    {"__Apply to selection_______________", nullptr, -1, nullptr},
    {"Set Same Center", "idm_centersimili:", 16003, nullptr},
    {"Set Same Bound Center", "idm_boundcentersimili:", 16004, nullptr},
    {"Set Same Ground Base", "idm_groundsimili:", 16005, nullptr},
    {"Set Same Upper Base", "idm_uppersimili:", 16006, nullptr},
    {"__Apply____________________________", nullptr, -1, nullptr},
    {"Set Same Coord. as Previous", "idm_samecoos:", 16623, nullptr},
};
// The first four commands are 16003 to 16006; the last is 16623, below a caption of its own. The
// dot in "Set Same Coord. as Previous" belongs to the title and must be in a path.
const MenuTable M112 = {"Selection Apply Group", M112_entries, 7, MENU_FIXED};

// Miscellaneous > Create Ribbon
const MenuEntry M113_entries[] = {
    {"__Ribbon_________________", nullptr, -1, nullptr},
    {"By a Factor One", "idm_ribbon1:", 15865, nullptr},
    {"By a Factor Two", "idm_ribbon2:", 15866, nullptr},
    {"By a Factor Three", "idm_ribbon3:", 15867, nullptr},
    {"__Ribbon Shape__________", nullptr, -1, nullptr},
    {"Create Shape", "idm_ribbonshape:", 15868, nullptr},
};
// Factor f is 15864 + f, and "Create Shape" has the next number, 15868, so a fourth factor could
// not continue the run. "By a Factor One" also stands in two Impostors menus, as 15670 and 15673.
const MenuTable M113 = {"Create Ribbon", M113_entries, 6, MENU_FIXED};

// Miscellaneous > Generate Quick Overdose
const MenuEntry M114_entries[] = {
    {"__Bank____________", nullptr, -1, nullptr},
    {"From Bank1", "idm_generatepopulatedbank1:", 15723, nullptr},
    {"From Bank2", "idm_generatepopulatedbank2:", 15724, nullptr},
    {"From Bank3", "idm_generatepopulatedbank3:", 15725, nullptr},
    {"From Bank4", "idm_generatepopulatedbank4:", 15726, nullptr},
};
// Bank n is 15722 + n. The run is enclosed: 15722 is "Grouping All for Impostors" and 15727 "Load
// Probe Textures".
const MenuTable M114 = {"Generate Quick Overdose", M114_entries, 5, MENU_FIXED};

// Miscellaneous > Shape the Texture
const MenuEntry M115_entries[] = {
    {"__Shaping Colors______________________________", nullptr, -1, nullptr},
    {"Shape the Texture from Basic Colors x1", "idm_shapetex1:", 16568, nullptr},
    {"Shape the Texture from Basic Colors x2", "idm_shapetex2:", 16569, nullptr},
    {"Shape the Texture from Basic Colors x3", "idm_shapetex3:", 16570, nullptr},
};
// Row x f is 16567 + f, so x2 is 16569. 16567 itself is "Full Texture Gallery", which a range test
// must leave out.
const MenuTable M115 = {"Shape the Texture", M115_entries, 4, MENU_FIXED};

// Miscellaneous
const MenuEntry M116_entries[] = {
    {"__Transparency and Sets____________", nullptr, -1, nullptr},
    {"Set Texture Transparency", "idm_setref:", 46012, nullptr},
    {"Reset Ref Face Tag of Object", "idm_resetreflec:", 40156, nullptr},
    {"__Specific Functions________________", nullptr, -1, nullptr},
    {"Remeshing", nullptr, -1, &M88},
    {"Orientation", nullptr, -1, &M89},
    {"Fitting", nullptr, -1, &M90},
    {"Linearize", nullptr, -1, &M91},
    {"Accessories", nullptr, -1, &M93},
    {"__Transforms________________________", nullptr, -1, nullptr},
    {"Stretch", nullptr, -1, &M94},
    {"Flatten Edges", nullptr, -1, &M95},
    {"Borders Quad", nullptr, -1, &M96},
    {"Delete Unseen", nullptr, -1, &M100},
    {"Sorting", nullptr, -1, &M101},
    {"Alteration", nullptr, -1, &M104},
    {"Random Perturbation", nullptr, -1, &M105},
    {"Inside Faces", nullptr, -1, &M110},
    {"__Process Functions________________", nullptr, -1, nullptr},
    {"Dissociate", nullptr, -1, &M111},
    {"Junction Edges Closing", "idm_junctionedges_close:", 15767, nullptr},
    {"__Others_____________________________", nullptr, -1, nullptr},
    {"Bounding Scene", "id_edit_boundingscene:", 667, nullptr},
    {"Scene Displace", "id_edit_scenedisplace:", 668, nullptr},
    {"Re-organize to grid", "idm_added_organize:", 15641, nullptr},
    {"Selection Apply Group", nullptr, -1, &M112},
    {"__Special Functions_________________", nullptr, -1, nullptr},
    {"Create Ribbon", nullptr, -1, &M113},
    {"Generate Quick Overdose", nullptr, -1, &M114},
    {"Shape the Texture", nullptr, -1, &M115},
};
// The 30 entries are 6 captions, 6 commands and 18 submenus. Every build makes a new menu for each
// submenu, owned by the bar and freed with it, so a pointer got from MenuByPath is valid until the
// next setScriptMainMenu. The tables themselves are constant and are used again.
const MenuTable M116 = {"Miscellaneous", M116_entries, 30, MENU_FIXED};

// More Metry > Fit Sequential
const MenuEntry M117_entries[] = {
    {"__Fit Sequential______________________", nullptr, -1, nullptr},
    {"Fit Sequential Point Cloud", "idm_fitpointcloud:", 16294, nullptr},
    {"__Fit Sequential ICP__________________", nullptr, -1, nullptr},
    {"Fit Sequential Orientation", "idm_fitpointcloudicprot:", 16755, nullptr},
    {"Fit Sequential Translation", "idm_fitpointcloudicpcoo:", 16756, nullptr},
    {"__Fit Sequential Sift__________________", nullptr, -1, nullptr},
    {"Fit Sequential Sift Orientation", "idm_fitpointcloudicprotsift:", 16757, nullptr},
    {"Fit Sequential Sift Translation", "idm_fitpointcloudicpcoosift:", 16758, nullptr},
};
// Orientation comes before translation in both pairs: 16755 and 16756 for ICP, 16757 and 16758 for
// Sift, so Sift is 2 above ICP. The point cloud row, 16294, is outside that run.
const MenuTable M117 = {"Fit Sequential", M117_entries, 8, MENU_FIXED};

// More Metry > Fit ICP Full
const MenuEntry M118_entries[] = {
    {"__Near to Near____________________________", nullptr, -1, nullptr},
    {"Fit Nearest Orientation/Translation", "idm_fitpointcloudtranslatefull55:", 16754, nullptr},
};
// A submenu with a single command is still a full menu: the path has to name it, and its command,
// 16754, is "#1" below the caption.
const MenuTable M118 = {"Fit ICP Full", M118_entries, 2, MENU_FIXED};

// More Metry > Fit ICP Translate
const MenuEntry M119_entries[] = {
    {"__Near to Near___________________________", nullptr, -1, nullptr},
    {"Fit Nearest Translate", "idm_fitpointcloudtranslate:", 16293, nullptr},
    {"Fit Nearest Translate (frustum)", "idm_fitpointcloudtranslate2:", 16726, nullptr},
    {"Fit Nearest Translate (walls)", "idm_fitpointcloudtranslate3:", 16727, nullptr},
    {"__Full Near______________________________", nullptr, -1, nullptr},
    {"Fit All Near Translate (frustum)", "idm_fitpointcloudtranslatefull:", 16729, nullptr},
    {"Fit All Near Translate (walls)", "idm_fitpointcloudtranslatefull2:", 16730, nullptr},
    {"__Selected_______________________________", nullptr, -1, nullptr},
    {"Fit Selected Translate (frustum)", "idm_fitpointcloudtranslateselected:", 16731, nullptr},
    {"Fit Selected Translate (walls)", "idm_fitpointcloudtranslateselected2:", 16732, nullptr},
};
// Frustum and walls come in pairs: 16726 and 16727, 16729 and 16730, 16731 and 16732. The 16728
// between them is a row of Fit Color Translate, so 16726 to 16732 is not one range of this menu.
const MenuTable M119 = {"Fit ICP Translate", M119_entries, 10, MENU_FIXED};

// More Metry > Fit Color Translate
const MenuEntry M120_entries[] = {
    {"__Translations and Colors_____________________", nullptr, -1, nullptr},
    {"Fit Color Translate (frustum)", "idm_fitpointcloudtranslatecolor:", 16481, nullptr},
    {"Fit Color Translate (walls)", "idm_fitpointcloudtranslatecolor2:", 16728, nullptr},
    {"__Selected_____________________________________", nullptr, -1, nullptr},
    {"Fit Selected Color Translate (frustum)", "idm_fitpointcloudtranslateselectedcolor:", 16733, nullptr},
    {"Fit Selected Color Translate (walls)", "idm_fitpointcloudtranslateselectedcolor2:", 16734, nullptr},
};
// In the selected group walls is frustum plus 1, 16733 and 16734. In the first group it is not:
// frustum is 16481 and walls 16728.
const MenuTable M120 = {"Fit Color Translate", M120_entries, 6, MENU_FIXED};

// More Metry > Fit Sift Translate
const MenuEntry M121_entries[] = {
    {"__Single Objects____________________________", nullptr, -1, nullptr},
    {"Fit Selected/Previous Sift Translate", "idm_fitsifttwoobjects:", 16750, nullptr},
    {"Fit Selected Sift With Near Translate", "idm_fitsiftobject:", 16751, nullptr},
    {"__Multiple Objects__________________________", nullptr, -1, nullptr},
    {"Fit Selection All Match Translate", "idm_fitsiftall:", 16752, nullptr},
};
// The first command is a second entry for 16750 of Miscellaneous > Fitting. MenuItemByPath gives a
// different action index for each of the two paths, but both actions store the same ID in do_ID.
const MenuTable M121 = {"Fit Sift Translate", M121_entries, 5, MENU_FIXED};

// More Metry > Basic Thickness
const MenuEntry M122_entries[] = {
    {"__Thickness_______________________", nullptr, -1, nullptr},
    {"Add Thickness to Object /4", "idm_objectthickness1:", 15885, nullptr},
    {"Add Thickness to Object /2", "idm_objectthickness:", 15884, nullptr},
    {"Add Thickness to Object", "idm_objectthickness2:", 15886, nullptr},
    {"Add Thickness to Object x2", "idm_objectthickness3:", 15887, nullptr},
};
// The amount rises down the rows, but the IDs do not: /4 is 15885 and /2 is 15884, then 15886 for
// the plain row and 15887 for x2. The digits in the selectors, 1, none, 2, 3, follow the rows.
const MenuTable M122 = {"Basic Thickness", M122_entries, 5, MENU_FIXED};

// More Metry > Volum Thickness > Thichness Scan
const MenuEntry M123_entries[] = {
    {"__Thickness Scan__", nullptr, -1, nullptr},
    {"Thickness /x", "idm_thick_x:", 16255, nullptr},
    {"Thickness /y", "idm_thick_y:", 16256, nullptr},
    {"Thickness /z", "idm_thick_z:", 16257, nullptr},
};
// The axis is ID - 16255, with 0 for x, 1 for y and 2 for z. In a path the menu title has to be
// spelled as in this table.
const MenuTable M123 = {"Thichness Scan", M123_entries, 4, MENU_FIXED};

// More Metry > Volum Thickness > Thichness Scan Border
const MenuEntry M124_entries[] = {
    {"__Thickness Scan Border_____", nullptr, -1, nullptr},
    {"Complete Thickness /x", "idm_completethick_x:", 16261, nullptr},
    {"Complete Thickness /y", "idm_completethick_y:", 16262, nullptr},
    {"Complete Thickness /z", "idm_completethick_z:", 16263, nullptr},
};
// Each ID is 6 above the row of the same axis in the menu before: z is 16257 there and 16263 here.
const MenuTable M124 = {"Thichness Scan Border", M124_entries, 4, MENU_FIXED};

// More Metry > Volum Thickness > Thichness by Depth
const MenuEntry M125_entries[] = {
    {"__Depth per Axe___________", nullptr, -1, nullptr},
    {"Depth Thickness /x", "idm_symetry_x:", 16823, nullptr},
    {"Depth Thickness /y", "idm_symetry_y:", 16824, nullptr},
    {"Depth Thickness /z", "idm_symetry_z:", 16825, nullptr},
};
// The selectors say symetry where the titles say Depth Thickness. Neither text reaches do_ID,
// which gets 16823 to 16825, so the handling of these rows is found by ID.
const MenuTable M125 = {"Thichness by Depth", M125_entries, 4, MENU_FIXED};

// More Metry > Volum Thickness
const MenuEntry M126_entries[] = {
    {"__Thickness__", nullptr, -1, nullptr},
    {"Thichness Scan", nullptr, -1, &M123},
    {"Thichness Scan Border", nullptr, -1, &M124},
    {"Thichness by Depth", nullptr, -1, &M125},
};
// The children bring 3 actions each, in the order x, y, z. One child's title is the beginning of
// another's, so "Thichness Scan" leads to the first child and "Border" has to be written out for
// the second.
const MenuTable M126 = {"Volum Thickness", M126_entries, 4, MENU_FIXED};

// More Metry > Select Continuous Faces
const MenuEntry M127_entries[] = {
    {"__Select_______________________________________", nullptr, -1, nullptr},
    {"from Color", "idm_selectfacesfromcolor:", 15882, nullptr},
    {"from Color with Same Normals", "idm_selectfacesfromcolornorm:", 15883, nullptr},
    {"from Color (partial)", "idm_selectfacesfromcolor2:", 16028, nullptr},
    {"from Color with Same Normals (partial)", "idm_selectfacesfromcolornorm2:", 16029, nullptr},
};
// The four titles return in Select Faces with other IDs: "from Color" is 15882 here and 16026
// there. The partial rows, 16028 and 16029, lie between the IDs of that menu.
const MenuTable M127 = {"Select Continuous Faces", M127_entries, 5, MENU_FIXED};

// More Metry > Select Faces
const MenuEntry M128_entries[] = {
    {"__Select_______________________________________", nullptr, -1, nullptr},
    {"from Color", "idm_selectfacesfromcolorfull:", 16026, nullptr},
    {"from Color with Same Normals", "idm_selectfacesfromcolornormfull:", 16027, nullptr},
    {"from Color (partial)", "idm_selectfacesfromcolorfull2:", 16030, nullptr},
    {"from Color with Same Normals (partial)", "idm_selectfacesfromcolornormfull2:", 16031, nullptr},
};
// The run 16026 to 16031 is divided: 16026, 16027, 16030 and 16031 are here, 16028 and 16029 in
// Select Continuous Faces. A range test over the whole run would mix the two menus.
const MenuTable M128 = {"Select Faces", M128_entries, 5, MENU_FIXED};

// More Metry > Remove Toplogy with Edges Cut
const MenuEntry M129_entries[] = {
    {"__Twice Null Edges___", nullptr, -1, nullptr},
    {"Single Iteration", "idm_deletedoublevoid:", 16041, nullptr},
    {"Until None", "idm_deletedoublevoidfull:", 16042, nullptr},
};
// The two rows are 16041 and 16042. The next number, 16043, is a command of the parent menu,
// "Remove Double Face Artefact Topology".
const MenuTable M129 = {"Remove Toplogy with Edges Cut", M129_entries, 3, MENU_FIXED};

// More Metry > Textures from > Separate Textures
const MenuEntry M130_entries[] = {
    {"__Pack Separate Texture______________________________________", nullptr, -1, nullptr},
    {"Separate Textures Plain Object and Pack", "idm_separateobj:", 15839, nullptr},
    {"Separate Multi Textures Plain Object and Pack", "idm_separateobjmulti:", 16046, nullptr},
    {"Separate Multi Textures Plain Object and Pack (plain)", "idm_separateobjmulti2:", 16291, nullptr},
};
// The third title is the second with "(plain)" added. Comparing whole titles keeps them apart:
// without the addition the lookup gives 16046, with it 16291.
const MenuTable M130 = {"Separate Textures", M130_entries, 4, MENU_FIXED};

// More Metry > Textures from > Textures from Object Topology
const MenuEntry M131_entries[] = {
    {"__Texture Object Topology__________________________", nullptr, -1, nullptr},
    {"Calculate Texture from Object Topology", "idm_reapplytexture:", 16480, nullptr},
    {"Calculate Two Textures from Object Topology", "idm_reapplytexturediv2:", 16773, nullptr},
};
// The two IDs, 16480 and 16773, have to be tested singly: 16481, next to the first, is "Fit Color
// Translate (frustum)" in the same main menu.
const MenuTable M131 = {"Textures from Object Topology", M131_entries, 3, MENU_FIXED};

// More Metry > Textures from > Combine Textures from Object
const MenuEntry M132_entries[] = {
    {"__Texture Combine___________________________________", nullptr, -1, nullptr},
    {"ReModelize Mesh Combine Planar XZ Texture", "remodeltexture2:", 16507, nullptr},
    {"ReModelize Mesh Combine Cylindrical Texture", "remodeltexture:", 16497, nullptr},
};
// The selector with the 2 belongs to the first row, 16507, and the one without a number to the
// second, 16497, so the digit is no row number here.
const MenuTable M132 = {"Combine Textures from Object", M132_entries, 3, MENU_FIXED};

// More Metry > Textures from
const MenuEntry M133_entries[] = {
    {"__Optimize Textures from Indexing________________________", nullptr, -1, nullptr},
    {"Separate Textures", nullptr, -1, &M130},
    {"__Correction of Empty Artefact____________________________", nullptr, -1, nullptr},
    {"Correct Compose Texture for Reduce", "idm_composetexturefor:", 16037, nullptr},
    {"__Mapping re-Calculate___________________________________", nullptr, -1, nullptr},
    {"Compose Texture from Object Mapping Coordinates", "idm_recomposetexture:", 16324, nullptr},
    {"__Texture Rebuild_________________________________________", nullptr, -1, nullptr},
    {"Textures from Object Topology", nullptr, -1, &M131},
    {"Combine Textures from Object", nullptr, -1, &M132},
    {"__Miscellaneous__________________________________________", nullptr, -1, nullptr},
    {"Optimize Texture from Object Coordinates", "idm_optimizetexture:", 16634, nullptr},
};
// The three direct commands stand apart, each below a caption: 16037 is "#3", 16324 is "#5" and
// 16634 is "#10". The submenus between them count as positions too, but "#1", the first submenu,
// gives -1.
const MenuTable M133 = {"Textures from", M133_entries, 11, MENU_FIXED};

// More Metry > Remodelize by Voxels > Voxel Surface
const MenuEntry M134_entries[] = {
    {"__Re-modelize________________________________", nullptr, -1, nullptr},
    {"Remodelize Voxel Surfaces(low)", "idm_remodelize_voxel1:", 16235, nullptr},
    {"Remodelize Voxel Surfaces(average)", "idm_remodelize_voxel2:", 16236, nullptr},
    {"Remodelize Voxel Surfaces(high)", "idm_remodelize_voxel3:", 16237, nullptr},
    {"Remodelize Voxel Surfaces(very high)", "idm_remodelize_voxel4:", 16238, nullptr},
};
// Level n is 16234 + n for n from 1 to 4, and 16234 itself is a Textures command. The titles have
// no space before the bracket, "Surfaces(low)", and a path must have none either.
const MenuTable M134 = {"Voxel Surface", M134_entries, 5, MENU_FIXED};

// More Metry > Remodelize by Voxels > Voxel Surface Texture
const MenuEntry M135_entries[] = {
    {"__Re-modelize_______________________________________", nullptr, -1, nullptr},
    {"Remodelize Surfaces with Texture(low)", "idm_remodelize_surface1:", 16287, nullptr},
    {"Remodelize Surfaces with Texture(average)", "idm_remodelize_surface2:", 16288, nullptr},
    {"Remodelize Surfaces with Texture(high)", "idm_remodelize_surface3:", 16289, nullptr},
    {"Remodelize Surfaces with Texture(very high)", "idm_remodelize_surface4:", 16290, nullptr},
};
// Level n is 16286 + n, so high, level 3, is 16289. The next number after the run, 16291, belongs
// to Separate Textures.
const MenuTable M135 = {"Voxel Surface Texture", M135_entries, 5, MENU_FIXED};

// More Metry > Remodelize by Voxels > Voxel Surface Color
const MenuEntry M136_entries[] = {
    {"__Re-modelize_____________________________________________", nullptr, -1, nullptr},
    {"Remodelize Surfaces with Color Mapping(low)", "idm_remodelize_surface_colormap1:", 16316, nullptr},
    {"Remodelize Surfaces with Color Mapping(average)", "idm_remodelize_surface_colormap2:", 16317, nullptr},
    {"Remodelize Surfaces with Color Mapping(high)", "idm_remodelize_surface_colormap3:", 16318, nullptr},
    {"Remodelize Surfaces with Color Mapping(very high)", "idm_remodelize_surface_colormap4:", 16319, nullptr},
};
// Level n is 16315 + n. The run is enclosed: 16315 is the very high row of Delaunay Texture and
// 16320 the first row of Impostor Fake.
const MenuTable M136 = {"Voxel Surface Color", M136_entries, 5, MENU_FIXED};

// More Metry > Remodelize by Voxels
const MenuEntry M137_entries[] = {
    {"__Re-modelize by Voxels__", nullptr, -1, nullptr},
    {"Voxel Surface", nullptr, -1, &M134},
    {"Voxel Surface Texture", nullptr, -1, &M135},
    {"Voxel Surface Color", nullptr, -1, &M136},
};
// Three children of 4 levels bring 12 actions. Their ID blocks begin at 16235, 16287 and 16316,
// which are 52 and 29 apart, so an ID cannot be computed from child and level by one formula.
const MenuTable M137 = {"Remodelize by Voxels", M137_entries, 4, MENU_FIXED};

// More Metry > Remodelize by Delaunay > Delaunay
const MenuEntry M138_entries[] = {
    {"__Re-modelize__________________________", nullptr, -1, nullptr},
    {"Remodelize Delaunay(low)", "idm_remodelize_delaunay1:", 16300, nullptr},
    {"Remodelize Delaunay(average)", "idm_remodelize_delaunay2:", 16301, nullptr},
    {"Remodelize Delaunay(high)", "idm_remodelize_delaunay3:", 16302, nullptr},
    {"Remodelize Delaunay(very high)", "idm_remodelize_delaunay4:", 16303, nullptr},
    {"Remodelize Delaunay(ultra)", "idm_remodelize_delaunay5:", 16397, nullptr},
    {"Remodelize Delaunay(ultra max)", "idm_remodelize_delaunay6:", 16398, nullptr},
};
// Levels 1 to 4 are 16299 + level, but 5 and 6, ultra and ultra max, are 16392 + level, so 16397
// and 16398. The other three Delaunay menus have the same break after level 4.
const MenuTable M138 = {"Delaunay", M138_entries, 7, MENU_FIXED};

// More Metry > Remodelize by Delaunay > Delaunay Texture
const MenuEntry M139_entries[] = {
    {"__Re-modelize_________________________________________", nullptr, -1, nullptr},
    {"Remodelize Color Mapping Delaunay(low)", "idm_remodelize_delaunaycolormap1:", 16312, nullptr},
    {"Remodelize Color Mapping Delaunay(average)", "idm_remodelize_delaunaycolormap2:", 16313, nullptr},
    {"Remodelize Color Mapping Delaunay(high)", "idm_remodelize_delaunaycolormap3:", 16314, nullptr},
    {"Remodelize Color Mapping Delaunay(very high)", "idm_remodelize_delaunaycolormap4:", 16315, nullptr},
    {"Remodelize Color Mapping Delaunay(ultra)", "idm_remodelize_delaunaycolormap5:", 16399, nullptr},
    {"Remodelize Color Mapping Delaunay(ultra max)", "idm_remodelize_delaunaycolormap6:", 16400, nullptr},
};
// Second in the menu, yet its levels 1 to 4 have the highest of the four blocks, 16312 to 16315.
// Ultra and ultra max, 16399 and 16400, directly follow those of the first Delaunay menu.
const MenuTable M139 = {"Delaunay Texture", M139_entries, 7, MENU_FIXED};

// More Metry > Remodelize by Delaunay > Delaunay Color
const MenuEntry M140_entries[] = {
    {"__Re-modelize________________________________", nullptr, -1, nullptr},
    {"Remodelize Color Delaunay(low)", "idm_remodelize_delaunaycolor1:", 16304, nullptr},
    {"Remodelize Color Delaunay(average)", "idm_remodelize_delaunaycolor2:", 16305, nullptr},
    {"Remodelize Color Delaunay(high)", "idm_remodelize_delaunaycolor3:", 16306, nullptr},
    {"Remodelize Color Delaunay(very high)", "idm_remodelize_delaunaycolor4:", 16307, nullptr},
    {"Remodelize Color Delaunay(ultra)", "idm_remodelize_delaunaycolor5:", 16401, nullptr},
    {"Remodelize Color Delaunay(ultra max)", "idm_remodelize_delaunaycolor6:", 16402, nullptr},
};
// Levels 1 to 4 are 16303 + level and levels 5 and 6 are 16396 + level: very high is 16307 and
// ultra 16401. The titles lack the word "Mapping" that separates them from Delaunay Texture.
const MenuTable M140 = {"Delaunay Color", M140_entries, 7, MENU_FIXED};

// More Metry > Remodelize by Delaunay > Delaunay Re-Mapping
const MenuEntry M141_entries[] = {
    {"__Re-modelize_________________________________", nullptr, -1, nullptr},
    {"Remodelize Remap Delaunay(low)", "idm_remodelize_delaunayremap1:", 16308, nullptr},
    {"Remodelize Remap Delaunay(average)", "idm_remodelize_delaunayremap2:", 16309, nullptr},
    {"Remodelize Remap Delaunay(high)", "idm_remodelize_delaunayremap3:", 16310, nullptr},
    {"Remodelize Remap Delaunay(very high)", "idm_remodelize_delaunayremap4:", 16311, nullptr},
    {"Remodelize Remap Delaunay(ultra)", "idm_remodelize_delaunayremap5:", 16403, nullptr},
    {"Remodelize Remap Delaunay(ultra max)", "idm_remodelize_delaunayremap6:", 16404, nullptr},
};
// Levels 1 to 4 are 16307 + level and levels 5 and 6 are 16398 + level, so ultra max is 16404. The
// next number, 16405, is "Depth Third" in Manage L.O.D. > Full.
const MenuTable M141 = {"Delaunay Re-Mapping", M141_entries, 7, MENU_FIXED};

// More Metry > Remodelize by Delaunay
const MenuEntry M142_entries[] = {
    {"__Delaunay Triangulation__", nullptr, -1, nullptr},
    {"Delaunay", nullptr, -1, &M138},
    {"Delaunay Texture", nullptr, -1, &M139},
    {"Delaunay Color", nullptr, -1, &M140},
    {"Delaunay Re-Mapping", nullptr, -1, &M141},
};
// Four children of 6 levels bring 24 actions. The IDs form two runs, 16300 to 16315 for levels 1
// to 4 and 16397 to 16404 for levels 5 and 6, but the children are ordered differently in them:
// Delaunay Texture is last in the first run and second in the second.
const MenuTable M142 = {"Remodelize by Delaunay", M142_entries, 5, MENU_FIXED};

// More Metry > Remodelize by Ball Pivoting
const MenuEntry M143_entries[] = {
    {"__Re-modelize(Ball Pivoting)__________", nullptr, -1, nullptr},
    {"Remodelize Surfaces(low)", "idm_remodelize_ball1:", 16539, nullptr},
    {"Remodelize Surfaces(average)", "idm_remodelize_ball2:", 16540, nullptr},
    {"Remodelize Surfaces(high)", "idm_remodelize_ball3:", 16541, nullptr},
    {"Remodelize Surfaces(very high)", "idm_remodelize_ball4:", 16542, nullptr},
    {"Remodelize Surfaces(maximum)", "idm_remodelize_ball5:", 16613, nullptr},
};
// Levels 1 to 4 are 16538 + level. Maximum, level 5, is 16613 and not 16543, so the formula must
// stop at 4.
const MenuTable M143 = {"Remodelize by Ball Pivoting", M143_entries, 6, MENU_FIXED};

// More Metry > Remodelize by Reduce > ReModelize Reduce
const MenuEntry M144_entries[] = {
    {"__Reduce___________________________________", nullptr, -1, nullptr},
    {"Remodelize Reduce(minimum)", "idm_remodelize_reduce6:", 16457, nullptr},
    {"Remodelize Reduce(fraction)", "idm_remodelize_reduce5:", 16456, nullptr},
    {"Remodelize Reduce(half)", "idm_remodelize_reduce4:", 16455, nullptr},
    {"Remodelize Reduce(half more)", "idm_remodelize_reduce3:", 16454, nullptr},
    {"Remodelize Reduce(agressive)", "idm_remodelize_reduce2:", 16453, nullptr},
    {"Remodelize Reduce(agressive max)", "idm_remodelize_reduce1:", 16452, nullptr},
};
// The rows go from minimum to agressive max while the number in the selector falls from 6 to 1.
// The ID is 16451 plus that number: half has number 4 and so 16455.
const MenuTable M144 = {"ReModelize Reduce", M144_entries, 7, MENU_FIXED};

// More Metry > Remodelize by Reduce > ReModelize Reduce with Edges
const MenuEntry M145_entries[] = {
    {"__Reduce with Edges______________________________", nullptr, -1, nullptr},
    {"Remodelize Reduce Edges(minimum)", "idm_remodelize_edreduce6:", 16463, nullptr},
    {"Remodelize Reduce Edges(fraction)", "idm_remodelize_edreduce5:", 16462, nullptr},
    {"Remodelize Reduce Edges(half)", "idm_remodelize_edreduce4:", 16461, nullptr},
    {"Remodelize Reduce Edges(half more)", "idm_remodelize_edreduce3:", 16460, nullptr},
    {"Remodelize Reduce Edges(agressive)", "idm_remodelize_edreduce2:", 16459, nullptr},
    {"Remodelize Reduce Edges(agressive max)", "idm_remodelize_edreduce1:", 16458, nullptr},
};
// Each ID is 6 above the same row of ReModelize Reduce: half is 16455 there and 16461 here. The
// runs touch, 16452 to 16457 and 16458 to 16463, so the boundary in a range test matters.
const MenuTable M145 = {"ReModelize Reduce with Edges", M145_entries, 7, MENU_FIXED};

// More Metry > Remodelize by Reduce
const MenuEntry M146_entries[] = {
    {"__Reduce Texture__", nullptr, -1, nullptr},
    {"ReModelize Reduce", nullptr, -1, &M144},
    {"ReModelize Reduce with Edges", nullptr, -1, &M145},
};
// The children write "ReModelize", this menu and the commands "Remodelize". As case counts, the
// path to the half row is "More Metry>Remodelize by Reduce>ReModelize Reduce>Remodelize
// Reduce(half)".
const MenuTable M146 = {"Remodelize by Reduce", M146_entries, 3, MENU_FIXED};

// More Metry > Just Scan and Realsense Quads
const MenuEntry M147_entries[] = {
    {"__Pose Quads_____________________________________", nullptr, -1, nullptr},
    {"Texturing Selected From Additionnal Quads", "idm_additionnals_selected:", 16601, nullptr},
    {"Create Dome From Additionnal Quads", "idm_additionnals_dome:", 16709, nullptr},
    {"__Add______________________________________________", nullptr, -1, nullptr},
    {"Replace Oriented Object by 5-Quad", "idm_additionnals_addfive:", 16735, nullptr},
    {"__RealSense remapping____________________________", nullptr, -1, nullptr},
    {"Decal Mapping from RealSense Scans", "idm_realsense_decals:", 16660, nullptr},
};
// Three captions stand among 4 commands, so the commands 16601, 16709, 16735 and 16660 have the
// positions 1, 2, 4 and 6.
const MenuTable M147 = {"Just Scan and Realsense Quads", M147_entries, 7, MENU_FIXED};

// More Metry > Object Path and Median Axis
const MenuEntry M148_entries[] = {
    {"__Added Object Path___________________________", nullptr, -1, nullptr},
    {"Calculate Median Axis Populate", "idm_medialaxis:", 16640, nullptr},
    {"Calculate Median Axis Merge Populate", "idm_medialaxis2:", 16642, nullptr},
    {"Degenerate Tangent Direction Populate", "idm_tangentdirs:", 16641, nullptr},
};
// The two Median Axis rows stand together with 16640 and 16642; the 16641 between their IDs is the
// last row.
const MenuTable M148 = {"Object Path and Median Axis", M148_entries, 4, MENU_FIXED};

// More Metry
const MenuEntry M149_entries[] = {
    {"__Dovo ve Duv_________________________________", nullptr, -1, nullptr},
    {"Fitness Processing for Dovo Ve Duv", "idm_justaneye:", 15851, nullptr},
    {"Extract Image Impostors", "idm_jaeextractpng:", 15860, nullptr},
    {"__Point Cloud / World Objects__________________", nullptr, -1, nullptr},
    {"Fit Sequential", nullptr, -1, &M117},
    {"Fit ICP Full", nullptr, -1, &M118},
    {"Fit ICP Translate", nullptr, -1, &M119},
    {"Fit Color Translate", nullptr, -1, &M120},
    {"Fit Sift Translate", nullptr, -1, &M121},
    {"__Thickness___________________________________", nullptr, -1, nullptr},
    {"Basic Thickness", nullptr, -1, &M122},
    {"Volum Thickness", nullptr, -1, &M126},
    {"__Colorimetry__________________________________", nullptr, -1, nullptr},
    {"Select Continuous Faces", nullptr, -1, &M127},
    {"Select Faces", nullptr, -1, &M128},
    {"__Functions___________________________________", nullptr, -1, nullptr},
    {"Triangulate Close Selected Topology", "idm_closeholeobj:", 16039, nullptr},
    {"Remove Double Face Artefact Topology", "idm_deldegenopobj:", 16043, nullptr},
    {"Remove Toplogy with Edges Cut", nullptr, -1, &M129},
    {"__Functions___________________________________", nullptr, -1, nullptr},
    {"Textures from", nullptr, -1, &M133},
    {"__Model_______________________________________", nullptr, -1, nullptr},
    {"Remodelize by Voxels", nullptr, -1, &M137},
    {"Remodelize by Delaunay", nullptr, -1, &M142},
    {"Remodelize by Ball Pivoting", nullptr, -1, &M143},
    {"Remodelize by Reduce", nullptr, -1, &M146},
    {"Texturing Selected From Previous", "idm_remodelize_selected:", 16490, nullptr},
    {"__Additionnal Quads___________________________", nullptr, -1, nullptr},
    {"Just Scan and Realsense Quads", nullptr, -1, &M147},
    {"__Medial Axis__________________________________", nullptr, -1, nullptr},
    {"Object Path and Median Axis", nullptr, -1, &M148},
};
// The 31 entries are 9 captions, 5 commands and 17 submenus. Two captions have the same text,
// "Functions", which does not disturb a lookup: a caption has ID -1 and no submenu, so neither the
// menu search nor the item search by title stops at it.
const MenuTable M149 = {"More Metry", M149_entries, 31, MENU_FIXED};

// ?
const MenuEntry M150_entries[] = {
    {"__Configuration_______", nullptr, -1, nullptr},
    {"Settings", "idm_setdirs:", 296, nullptr},
    {"______________________", nullptr, -1, nullptr},
    {"Tutorials", "id_tutos:", -1, nullptr},
    {"______________________", nullptr, -1, nullptr},
    {"Kestomar Online", "id_online:", -1, nullptr},
    {"______________________", nullptr, -1, nullptr},
    {"About", "idm_version:", 686, nullptr},
};
// Tutorials and the online page have ID -1 and are recognised by their selectors, which must match
// the texts in MenuRunAction; Settings (296) and About (686) go through do_ID. The online item
// does nothing while OnlineAddress is empty. The three dividers count as positions, so About is
// "#7".
const MenuTable M150 = {"?", M150_entries, 8, MENU_FIXED};

}  // namespace

// setScriptMainMenu walks this array from the start, so its order is that of the bar and of the
// action indices. The tables are local to this file and reach others through these pointers.
// MAIN_MENU_COUNT must match the list: one pointer too many does not compile, one too few leaves a
// null that the loop would follow. A nested table such as M0 is not listed, as its parent brings
// it in.
const MenuTable* const MAIN_MENUS[MAIN_MENU_COUNT] = {&M1, &M6, &M9, &M10, &M12, &M22, &M25, &M30, &M46, &M65, &M86, &M116, &M149, &M150};
