var u = "page.htm"; location.href = 'a.htm'; window.location = "b.htm";
document.images[0].src = "img/" + "c.gif"; window.open("pop.htm", "w", "width=1");
x.hash = "#part"; document.links[1].href="d.htm"; location.replace("e.htm"); f.load('g.xml');
/* comment "notalink.htm" */ // line "nor.htm"
var s = 'it\'s.htm'; anchor = "an.htm"; link="ln.htm";