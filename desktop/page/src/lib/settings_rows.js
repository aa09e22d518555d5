// The settings file's table: every setting with its section, key, factory
// value (whose kind is the setting's kind), the comment written above it in
// the file ({} stands for the product name) and the rule a value of the right
// kind must pass. The order is the file's order.

import { fitDescriptions, fitNames, largestWhole } from './fit.js'
import { packageName } from './product.js'
import { platformName } from './platform.js'

// Numbers must be finite: an infinite zoom step or a gamma of nan would break
// every view that reads it. Whole numbers stop where the core's 32-bit sizes do.
const finite = (value) => Number.isFinite(value)
const wholeNumber = (value) => Number.isInteger(value) && value >= 1 && value <= largestWhole
const aboveZero = (value) => Number.isFinite(value) && value > 0
const notZero = (value) => Number.isFinite(value) && value !== 0
const texts = (value) => value.every((item) => typeof item === 'string')
const oneOf = (...names) => (value) => names.includes(value)
const fitName = oneOf(...fitNames)
// Linux has no Verdana, so the retro faces are refused there.
const faceName = (value) => ['system', 'bundled', ...(platformName() === 'linux' ? [] : ['retro'])].includes(value)

const sortComment = 'which order {} puts a folder in; Alphabet is the plain order of {}\'s own sort of names by their code units, capitals before lower case and page10 before page9, with no locale and no opinion; the sorts {} has are known to the folder model rather than here, so a name it does not recognize is reported there and Alphabet used instead'

// The fits' own sentences follow their names without the "Fit" ending, as the
// settings view shows them.
const fitComment = `how every thumbnail is sized against the beam below, one of ${fitNames.join(', ')}. `
  + 'SquareFit lays the beam across a picture\'s longer side, which is what Finder and Explorer do; of the others, '
  + fitNames.filter((name) => name !== 'SquareFit')
    .map((name) => `${name.replace(/Fit$/, '')}: ${fitDescriptions[name]}`).join('; ')
  + '. One choice for the whole sheet, so changing it changes every bucket at once'

const logComment = 'write the log: every image load, every flip and every thumbnail with what each cost, and any line the code chose to keep, from the page or from the core, saved when {} closes into '
  + `${packageName}-temp`
  + ' under your home folder, which {} makes if it is missing; off by default, because it is for answering a question rather than for running {}, and the log file\'s own header says what each column means'

const row = (section, key, factory, comment, rule) => ({ section, key, factory, comment, rule })

export const settingRows = [
  row('view', 'table', 'Diamond',
    "which table was showing: Diamond sizes an image into an invisible diamond on an infinite plane, Comic runs it full width down a scroll; the tables {} has are known to the shell rather than here, so a name it does not recognize is reported there and Diamond shown instead"),
  row('sheet', 'width', 0,
    "the size of the contact sheet window as you last left it, in css pixels, recorded as you resize it; {} opens the next one at this size, somewhere at random, whenever it fits the desktop less its menu bar, dock or taskbar, and at a portion of that desktop when it does not. A width of 0 means nothing has been recorded yet", finite),
  row('sheet', 'height', 0,
    undefined, finite),
  row('sheet', 'maximized', false,
    "whether you left the contact sheet maximized, which on a mac is zoomed, so the next one opens that way; the size above stays the one it had before, which is where restoring it goes"),
  row('sheet', 'buckets', 10,
    "how many buckets a page of the contact sheet holds, so this times the images in a bucket is the most thumbnails {} ever has at once; Previous and Next move the page along every image on the disk, a page at a time", wholeNumber),
  row('sort', 'order', 'Alphabet',
    sortComment),
  row('bucket', 'images', 200,
    "how many images one bucket holds. A bucket never mixes two folders, and the sheet scrolls over buckets rather than over the thumbnails themselves, which is what lets it page through a whole drive in constant memory; a bucket large enough to hold a typical folder whole makes every bucket on a page a different folder", wholeNumber),
  row('thumbnail', 'fit', 'SquareFit',
    fitComment, fitName),
  row('thumbnail', 'beam', 'Small',
    "which of the beam lengths below every thumbnail is measured against; one choice for the whole sheet, so changing it changes every bucket at once", oneOf('Small', 'Medium', 'Large', 'Xl')),
  row('thumbnail', 'small', 120,
    "what each beam length means, in css pixels: the width a 4:3 picture, like an 800 by 600 screenshot or a phone photograph, comes out at under every fit but RowFit, ScaleFit and LogFit, which is what every other shape is measured against; under RowFit it is the height of every thumbnail. An image already smaller than its fit is left at its own size rather than blown up. Nothing is tuned to these particular numbers, so raise them all or just the one you live in", wholeNumber),
  row('thumbnail', 'medium', 240,
    undefined, wholeNumber),
  row('thumbnail', 'large', 360,
    undefined, wholeNumber),
  row('thumbnail', 'xl', 480,
    undefined, wholeNumber),
  row('flip', 'back', 5,
    "how many images before the one on screen a table keeps decoded, so flipping back to them is instant instead of a fresh read and decode; one is the smallest that works, because a table always holds the image on either side of the one it is showing, and one here with one forward is the behaviour {} had before it kept a window", wholeNumber),
  row('flip', 'forward', 5,
    "and how many after it; flipping forward is the common direction, so this is the one to raise first if a folder of large images still makes the user wait", wholeNumber),
  row('zoom', 'drag', 100,
    "how many css pixels a right drag travels to zoom one notch, the same notch the wheel and + or - zoom, a little under one and a half times; up zooms in and down out, six notches are exactly ten times, and dragging back to where the drag began restores what you had. It zooms about the point where the drag began", aboveZero),
  row('gamma', 'key', 1.22,
    "how far one press of g lifts the shadows, in the convention picture viewers use: 1 changes nothing, 1.22 shows a picture made on a Mac before 2009 as its maker saw it, since a screen today is sRGB at about 2.2 and the Mac of that era was 1.8, and 2.2 divided by 1.8 is 1.22; it is also a gentle lift for any other picture. 2 floods the shadows so nothing dark stays hidden; black stays black and white stays white either way. A second press returns to normal, and so does g from any gamma the keys, the wheel or the drag below have set. {} always starts at normal", aboveZero),
  row('gamma', 'step', 0.2,
    "how much one press of shift and plus raises the gamma, or shift and minus lowers it, from wherever it is", aboveZero),
  row('gamma', 'wheel', 0.1,
    "and how much one notch of the wheel does with shift held on a table, away from you to raise it; smaller than a key press, because a wheel is easy to flick several notches at once", aboveZero),
  row('gamma', 'drag', 5,
    "how much gamma a shift and right drag on a table adds over the whole height of the frame, up to brighten and down to darken; it counts only the height from where the drag began, like a slider laid up the frame, so at 5 a fifth of the frame takes 1 to 2, the same as five steps of 0.2", aboveZero),
  row('gamma', 'floor', 0.2,
    "the lowest gamma the keys, the wheel and the drag reach: below 1 darkens, which is a way to check the blacks, and a floor keeps a long drag down from reaching 0, which would turn the whole picture black", aboveZero),
  row('pan', 'step', -0.25,
    "how far an arrow key pans, as a fraction of the frame's shorter side, and which way: negative moves your view the way the arrow points, so the picture slides the other way, as in every viewer with arrow keys; positive moves the picture the way the arrow points, as dragging it would", notZero),
  row('hud', 'help', true,
    "show the help panel in the middle of the window, the one [h] toggles in every view; on at the factory so it greets a new user, and {} writes this back as you turn it on and off, so it comes back the way you left it"),
  row('hud', 'information', false,
    "show the information panel along the bottom of the frame, the one [i] toggles; off at the factory, since the help panel names the key, and written back the same way"),
  row('hud', 'caption', true,
    "show the caption beneath the image at startup"),
  row('font', 'faces', 'system',
    "which fonts {} sets its text in. system uses the computer's own, so {} looks at home on it: Segoe UI with Consolas on Windows, and San Francisco with SF Mono on a mac. bundled uses the two {} carries, Inter with IBM Plex Mono for the fixed-width text, so it looks the same on every computer. retro is Verdana, which Windows and macs install, with IBM Plex Mono again; linux does not have it, so there retro goes back to system. The fixed-width text is every hud and panel; the other face is the caption beneath each thumbnail; the settings panel changes this too", faceName),
  row('appearance', 'mode', 'system',
    "light, dark, or system: light or dark keeps {} that way whatever the computer is set to, and system matches the computer's own light or dark setting, and changes when it does. The settings panel changes this too", oneOf('light', 'dark', 'system')),
  row('associations', 'yes', [],
    "which kinds of file {} opens when you double-click one, as three lists of extensions: yes, no, and ask, which means you have not decided. {} is offered for every one of them whatever you answer, and yes is what makes it the program that opens them; the system keeps the final say, and {}'s settings show where it disagrees and take you to where it can be changed. Every extension belongs in exactly one list: one left out or listed twice counts as ask, and one {} does not open is dropped. Easiest changed in {}'s settings, where {} does the rest. On a Mac these lists go unused, since the Mac keeps the whole answer itself, which {}'s settings and Get Info in the Finder both change", texts),
  row('associations', 'no', [],
    undefined, texts),
  row('associations', 'ask', [],
    undefined, texts),
  row('log', 'record', false,
    logComment),
]
