// The screen bench's text: every figure of measureScreen with where it came
// from and in which unit.

const sizeText = (size) => (size ? `${size.x} × ${size.y}` : 'unknown')
const figureText = (value) => (value === undefined || value === null ? 'unknown' : String(value))

export const screenHeading = 'measuring the screen'

export function screenText(measured) {
  return [
    screenHeading,
    '',
    `${figureText(measured.ratio)}  the page's devicePixelRatio, device pixels per css pixel`,
    `${figureText(measured.windowScale)}  the shell's scale factor of this window, backing pixels per css pixel`,
    `${figureText(measured.monitorScale)}  the shell's scale factor of the current monitor, backing pixels per css pixel`,
    '',
    `${sizeText(measured.screen)}  the page's screen.width and screen.height, in css pixels`,
    `${sizeText(measured.monitor)}  the shell's current monitor, in backing pixels`,
    `${sizeText(measured.panel)}  the core's panel_resolution of the primary screen, in pixels`,
  ].join('\n')
}
